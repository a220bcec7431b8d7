// The slice manager page: a thin window over the slice table.
#include "views/diskimage/COpenDiskImageErrorManageDlg.h"

#include <QHeaderView>

#include "app/dialogs/CMessageBoxDlg.h"
#include "platform/ui/Resources.h"
#include "platform/ui/Seams.h"
#include "platform/ui/Text.h"
#include "views/diskimage/DiskImageStrings.h"

namespace ids = velta::res::open_image_slices;
using namespace velta::ui;

namespace {

// Shows the slice table as rows and turns button presses into changes of that table. The table
// holds the data; the tree is rebuilt from it by Refill after a change, so a row index means the
// same slice in both. m_selected carries that index from a row click to Remove and Locate.
constexpr int kColumnWidths[] = {20, 80, 100};

}  // namespace

COpenDiskImageErrorManageDlg::COpenDiskImageErrorManageDlg()
    : COpenDiskInterface(ids::kId, -1, 1),
      m_add(324, 323, 322, 325),
      m_remove(328, 327, 326, 329),
      m_locate(442, 444, 445, 443) {
    BindControl(ids::kList, &m_list);
    BindControl(ids::kAdd, &m_add);
    BindControl(ids::kRemove, &m_remove);
    BindControl(ids::kLocate, &m_locate);
    connect(&m_list, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item) {
        // The tree reports an item, while the table works by row, so the item is turned into its
        // index.
        SelectRow(m_list.indexOfTopLevelItem(item));
    });
}

bool COpenDiskImageErrorManageDlg::OnInitDialog() {
    COpenDiskInterface::OnInitDialog();
    m_list.setRootIsDecorated(false);
    m_list.setSelectionBehavior(QAbstractItemView::SelectRows);
    // Report view with grid lines; a style sheet on the items also takes over their selected look.
    m_list.setStyleSheet("QTreeView::item { border-right: 1px solid #d0d0d0; border-bottom: 1px solid #d0d0d0; }"
                         "QTreeView::item:selected { background: #3168c4; color: white; }");
    m_list.setHeaderLabels({Qs(LoadStr(kStrColumnNumber)), Qs(LoadStr(kStrColumnSlice)), Qs(LoadStr(kStrColumnLocation))});
    for (int i = 0; i < 3; ++i) m_list.setColumnWidth(i, kColumnWidths[i]);
    // The last column takes up the remaining width, so its 100 is only a starting value.
    m_list.header()->setStretchLastSection(true);
    return true;
}

void COpenDiskImageErrorManageDlg::Refill() {
    // The tree owns its items, so clearing deletes the old ones before new ones are added.
    m_list.clear();
    for (const SliceRow& r : m_table.Rows()) {
        m_list.addTopLevelItem(new QTreeWidgetItem({Qs(r.number), Qs(r.state), Qs(r.location)}));
    }
    // The answer is kept here, so the frame's repeated timer checks read a flag instead of asking
    // the table; a table change without Refill would leave it stale.
    m_allValid = m_table.AllSlicesValid();
    update();
}

void COpenDiskImageErrorManageDlg::LoadSliceList(const std::string& listPath) {
    m_table.Load(listPath);
    // An index into the previous table means nothing in the new one, so the selection is dropped
    // before the rows are rebuilt.
    m_selected = -1;
    Refill();
}

void COpenDiskImageErrorManageDlg::ClearSliceTable() {
    m_table.Clear();
    m_selected = -1;
    Refill();
}

void COpenDiskImageErrorManageDlg::SelectRow(int row) {
    EnableRowButtons(true);
    // A row outside the table leaves m_selected as it was.
    if (row < 0 || row >= static_cast<int>(m_table.Rows().size())) return;
    m_selected = row;
    if (QTreeWidgetItem* item = m_list.topLevelItem(row); item != nullptr && m_list.currentItem() != item) {
        m_list.setCurrentItem(item);
    }
}

void COpenDiskImageErrorManageDlg::EnableRowButtons(bool on) {
    EnableItem(ids::kRemove, on);
    EnableItem(ids::kLocate, on);
}

std::string COpenDiskImageErrorManageDlg::PickSlice() {
    return GetFileChooser().OpenFile(this, "", LoadStr(kStrLocateFilter), "");
}

bool COpenDiskImageErrorManageDlg::OnCommand(int id) {
    if (id == ids::kLocate || id == ids::kAdd) {
        const std::string picked = PickSlice();
        // Locate works on the selected row, Add on none. Only Unopenable brings a message, and the
        // rows are rebuilt whatever the result.
        const CSliceTable::Pick result = id == ids::kLocate ? m_table.Locate(m_selected, picked) : m_table.Add(picked);
        if (result == CSliceTable::Pick::Unopenable) {
            CMessageBoxDlg box;
            ShowMessageBox(MB_INFORMATION_ICON, MB_BUTTON_OK, box, nullptr,
                           LoadStr(id == ids::kLocate ? kStrLocateSliceInvalid : kStrAddSliceInvalid), 0);
        }
        Refill();
        return true;
    }
    if (id == ids::kRemove) {
        // The selection stays, so a second Remove takes the row that moved into its place.
        if (m_table.Remove(m_selected)) Refill();
        return true;
    }
    return COpenDiskInterface::OnCommand(id);
}
