// The list pane: filling, ticking, sorting, the buttons and the menus.
#include "views/browser/CFileListCtrl.h"

#include <QActionGroup>
#include <QApplication>
#include <QHeaderView>
#include <set>

#include "app/dialogs/CMessageBoxDlg.h"
#include "engine/model/CFileNode.h"
#include "engine/model/IFileProperties.h"
#include "platform/ui/Resources.h"
#include "platform/ui/Text.h"
#include "views/browser/CAttributesStates.h"
#include "views/browser/CFileTreeCtrl.h"
#include "views/filters/FileListSort.h"

namespace {

// Holds the shown files in one vector and presents it through a report list and a thumbnail view
// that share a single model. Filling replaces the vector, resets the model and selects the first
// row; m_mode tells which view counts, 1 for the list and 2 for thumbnails. Ticks go through
// m_root, after which the folder tree's images are refreshed and checksChanged is emitted. Buttons
// and the view menu end in OnCommand, while commands meant for the page leave as a signal.
constexpr int kNoThumbnailsString = 183;
constexpr int kLocateString = 291;
constexpr int kListString = 61337;
constexpr int kThumbnailString = 61338;
constexpr int kPreviewString = 61339;
constexpr int kRecoverString = 61340;
constexpr int kPropertiesString = 61421;
constexpr int kButtonY = 3;

struct ButtonSpec {
    int id;
    int firstBitmap;
    int x;
    int tooltip;
};
// The rows follow the button ids, which must run on without a gap because MakeButton finds its
// slot by subtracting kViewButton. Each first bitmap starts a run of four, so 192 stands for 192
// to 195.
constexpr ButtonSpec kButtons[4] = {
    {CFileListCtrl::kViewButton, 192, 3, 293},
    {CFileListCtrl::kSelectButton, 196, 78, 294},
    {CFileListCtrl::kDeselectButton, 200, 158, 295},
    {CFileListCtrl::kStateButton, 204, 248, 296},
};

}  // namespace

// The model works on m_nodes itself, not on a list of its own, so after each change of the vector
// it must be told by a reset or dataChanged.
CFileListCtrl::CFileListCtrl(QWidget* parent)
    : QWidget(parent), m_model(&m_nodes), m_list(this), m_thumbs(this, &m_loader) {
    m_nodes.reserve(kReservedRows);
    m_list.setObjectName(QStringLiteral("list%1").arg(kListId));
    m_list.setModel(&m_model);
    for (int c = 0; c < kFileListColumnCount; ++c) m_list.setColumnWidth(c, FileListColumnWidth(c));
    // The group is exclusive by default: checking one of the two entries unchecks the other.
    auto* group = new QActionGroup(&m_viewMenu);
    QAction* list = m_viewMenu.addAction(velta::ui::Qs(velta::ui::LoadStr(kListString)));
    QAction* thumbnails = m_viewMenu.addAction(velta::ui::Qs(velta::ui::LoadStr(kThumbnailString)));
    for (QAction* a : {list, thumbnails}) {
        a->setCheckable(true);
        group->addAction(a);
    }
    // The entry carries its command id, which the handler below reads back for OnCommand.
    list->setData(kViewList);
    thumbnails->setData(kViewThumbnail);
    // setChecked does not emit triggered, so no view command runs while the constructor is still
    // at work.
    list->setChecked(true);
    m_listAction = list;
    m_thumbnailAction = thumbnails;
    connect(&m_viewMenu, &QMenu::triggered, this, [this](QAction* a) { OnCommand(a->data().toInt()); });

    m_thumbs.setObjectName(QStringLiteral("thumbnails"));
    m_thumbs.setModel(&m_model);
    m_thumbs.hide();
    connect(&m_thumbs, &CBreviaryImageListCtrl::cacheHint, this, &CFileListCtrl::OnThumbnailCacheHint);
    // The loader's word comes from its own thread: the repaint is queued to ours.
    m_loader.SetLoadedHandler([this](const CFileNode*) {
        QMetaObject::invokeMethod(this, [this] { m_thumbs.viewport()->update(); }, Qt::QueuedConnection);
    });
}

// The loader's handler uses this object and its thumbnail view, so the loader is stopped while
// both still exist.
CFileListCtrl::~CFileListCtrl() { m_loader.Stop(); }

// The hidden view is sized as well, so it fits when it is switched on.
void CFileListCtrl::resizeEvent(QResizeEvent*) {
    m_list.setGeometry(rect());
    m_thumbs.setGeometry(rect());
}

void CFileListCtrl::SetDevice(IStorageDevice* device) {
    m_device = device;
    m_loader.SetDevice(device);
}

QAbstractItemView* CFileListCtrl::VisibleView() {
    if (m_mode == 2) return &m_thumbs;
    return &m_list;
}

void CFileListCtrl::RefreshView() {
    m_list.viewport()->update();
    m_thumbs.viewport()->update();
}

void CFileListCtrl::OnThumbnailCacheHint(int first, int last) {
    // The hint can be queued and arrive after a switch back to the list; it is then dropped.
    if (m_mode != 2 || !m_thumbs.isVisible() || first < 0) return;
    std::vector<CFileNode*> nodes;
    // The end is checked against the vector too, as rows may have gone since the range was worked
    // out.
    for (int i = first; i <= last && static_cast<size_t>(i) < m_nodes.size(); ++i) nodes.push_back(m_nodes[static_cast<size_t>(i)]);
    m_loader.Hint(nodes);
}

// The id must lie between kViewButton and kStateButton, since it is used unchecked as an index
// into m_buttons.
void CFileListCtrl::MakeButton(int id, int firstBitmap, int x, int tooltip) {
    CButtonPlus& b = m_buttons[id - kViewButton];
    b.LoadBitmaps(firstBitmap, firstBitmap + 1, firstBitmap + 2, firstBitmap + 3);
    b.Create(this, id);
    b.setGeometry(QRect(QPoint(x, kButtonY), b.BitmapSize()));
    b.setToolTip(velta::ui::Qs(velta::ui::LoadStr(tooltip)));
    b.hide();  // the page places and shows them
    connect(&b, &QAbstractButton::clicked, this, [this, id] { OnCommand(id); });
}

void CFileListCtrl::CreateViewButton() { MakeButton(kButtons[0].id, kButtons[0].firstBitmap, kButtons[0].x, kButtons[0].tooltip); }
void CFileListCtrl::CreateSelectButton() { MakeButton(kButtons[1].id, kButtons[1].firstBitmap, kButtons[1].x, kButtons[1].tooltip); }
void CFileListCtrl::CreateDeselectButton() { MakeButton(kButtons[2].id, kButtons[2].firstBitmap, kButtons[2].x, kButtons[2].tooltip); }
void CFileListCtrl::CreateStateButton() { MakeButton(kButtons[3].id, kButtons[3].firstBitmap, kButtons[3].x, kButtons[3].tooltip); }

// Ids outside the four buttons give null.
CButtonPlus* CFileListCtrl::Button(int id) {
    return id >= kViewButton && id <= kStateButton ? &m_buttons[id - kViewButton] : nullptr;
}

void CFileListCtrl::DisableButton(int which) {
    // A number outside 0 to 3 falls back to 0, the view button.
    const int index = which >= 0 && which <= 3 ? which : 0;
    m_buttons[index].setEnabled(false);
}

// Expects m_nodes to be filled already. The reset must come before the first row is selected,
// because the views know the new rows only after it.
void CFileListCtrl::FillViews() {
    // New rows come in the order they were given, so an arrow from an earlier sort would be wrong.
    m_list.ClearSortArrow();
    m_model.Reset();
    if (!m_nodes.empty()) {
        m_list.setCurrentIndex(m_model.index(0, 0));
        m_list.scrollTo(m_model.index(0, 0));
        if (m_thumbnailsEnabled) {
            m_thumbs.setCurrentIndex(m_model.index(0, 0));
            m_thumbs.scrollTo(m_model.index(0, 0));
        }
    }
    RefreshView();
    // Queued so that the thumbnail view can lay out the new rows before it works out which are
    // visible.
    if (m_mode == 2) QMetaObject::invokeMethod(&m_thumbs, &CBreviaryImageListCtrl::SendCacheHint, Qt::QueuedConnection);
}

void CFileListCtrl::ShowDirectory(CFileSystemNode* root, CFileNode* folder, const QModelIndex& treeItem) {
    // A null node or a plain file leaves the present list untouched.
    if (folder == nullptr || !folder->IsDirectory()) return;
    // The loader is reset before the rows are replaced. It gets false here and true in ClearList,
    // where the tree itself may be about to go.
    m_loader.Reset(false);
    m_root = root;
    m_folder = folder;
    m_treeItem = treeItem;
    m_nodes.clear();
    // Only direct children are listed. Subfolders and nodes without properties are passed over,
    // then the category filter decides.
    for (CFileNode* c = folder->GetFirstChild(); c != nullptr; c = c->GetNextSibling()) {
        if (c->IsDirectory() || c->GetProperties() == nullptr) continue;
        if (PassesCategoryFilter(c->GetProperties(), m_flags)) m_nodes.push_back(c);
    }
    FillViews();
}

// The files are taken as given, without the category filter. They need not share a folder, so
// there is no tree item, and RefreshTree does nothing while such a list is shown.
void CFileListCtrl::ShowFileList(CFileSystemNode* root, const std::vector<CFileNode*>& files) {
    m_loader.Reset(false);
    m_root = root;
    m_folder = nullptr;
    m_treeItem = QModelIndex();
    m_nodes = files;
    FillViews();
}

void CFileListCtrl::ClearList() {
    // The tree may be freed next: the loader lets go of its node first.
    m_loader.Reset(true);
    m_nodes.clear();
    m_folder = nullptr;
    m_list.ClearSortArrow();
    m_model.Reset();
    // Runs after the model is emptied, so the switch back to the list finds no selected row to
    // carry over.
    OnCommand(kViewList);
}

void CFileListCtrl::RefreshTree() {
    if (m_tree != nullptr && m_treeItem.isValid()) m_tree->RefreshAllCheckImages();
}

void CFileListCtrl::ToggleFileCheck(CFileNode* node) {
    if (node == nullptr || m_root == nullptr) return;
    // The second argument is false for a single tick; CheckAllFiles passes true and settles the
    // folders itself at the end.
    m_root->ToggleCheck(node, false);
    RefreshTree();
    emit checksChanged();
}

void CFileListCtrl::CheckAllFiles(bool check) {
    if (m_root == nullptr) return;
    // Override cursors stack, so each way out after this line must reach the restore at the end.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    for (size_t i = 0; i < m_nodes.size(); ++i) {
        const IFileProperties* p = m_nodes[i]->GetProperties();
        const bool full = p != nullptr && p->GetCheckState() == kCheckFull;
        // The call flips the state, so files already as wanted must be skipped: with one file
        // ticked and one not, "check all" toggles only the second. A partial state or missing
        // properties count as not ticked.
        if (full != check) m_root->ToggleCheck(m_nodes[i], true);
    }
    // A joining root without properties of its own leaves its partitions to be settled one by one.
    if (m_root->IsDirectory()) {
        UpdateDirectoryChecks(m_root);
    } else {
        for (CFileNode* c = m_root->GetFirstChild(); c != nullptr; c = c->GetNextSibling()) UpdateDirectoryChecks(c);
    }
    // Comes after the folders are settled, so the totals are counted once over the final ticks and
    // not once per file.
    RecomputeFileSystemTotals();
    m_list.viewport()->update();
    RefreshTree();
    emit checksChanged();
    QApplication::restoreOverrideCursor();
}

void CFileListCtrl::RecomputeFileSystemTotals() {
    // Single toggles leave the totals alone: every file-system node above a listed file counts again, once.
    std::set<CFileSystemNode*> roots{m_root};
    const CFileNode* lastParent = nullptr;
    for (const CFileNode* n : m_nodes) {
        // Neighbouring files mostly share a folder: 500 in a row from one folder climb to the root
        // once. A folder that turns up again later is harmless, as the set keeps each node once.
        if (n->GetParent() == lastParent) continue;
        lastParent = n->GetParent();
        for (CFileNode* a = n->GetParent(); a != nullptr; a = a->GetParent()) {
            if (a->IsFileSystemNode()) roots.insert(static_cast<CFileSystemNode*>(a));
        }
    }
    for (CFileSystemNode* r : roots) r->RecomputeStatistics();
}

// Finds the file among the shown rows or, failing that, opens its folder first. False means it
// could not be shown.
bool CFileListCtrl::SelectFileNode(CFileNode* node) {
    if (node == nullptr || (m_mode != 1 && m_mode != 2)) return false;
    int row = m_model.RowOf(node);
    if (m_tree != nullptr) {
        QModelIndex item;
        const bool located = m_tree->Tree().LocateNodeInTree(node->GetParent(), &item);
        if (row < 0 && located) {
            ShowDirectory(m_root, node->GetParent(), item);
            // The row is looked up again because the list was refilled. The category filter may
            // have left the file out, and the row is then still -1.
            row = m_model.RowOf(node);
        }
    }
    if (row < 0) return false;
    if (m_mode == 2) return m_thumbs.SelectInThumbnailView(node);
    m_list.setCurrentIndex(m_model.index(row, 0));
    m_list.scrollTo(m_model.index(row, 0));
    return true;
}

// Gives -1 when the view in use has no selection, and 0 when m_mode is neither of the two views.
int CFileListCtrl::GetSelectedIndex() const {
    if (m_mode == 2) return m_thumbs.SelectedIndex();
    if (m_mode != 1) return 0;
    const QModelIndexList rows = m_list.selectionModel() != nullptr ? m_list.selectionModel()->selectedRows() : QModelIndexList();
    return rows.isEmpty() ? -1 : rows.front().row();
}

CFileNode* CFileListCtrl::GetNodeAt(int index) const { return m_model.NodeAt(index); }

void CFileListCtrl::SortShownNodes(int column, bool descending) {
    // Sorts the shared vector in place, so both views get the new order. With dataChanged instead
    // of a reset they keep scroll position and selection, but the selection stays on the row
    // number, not on the file that was there.
    SortFileNodes(m_nodes, column, descending);
    emit m_model.dataChanged(m_model.index(0, 0),
                             m_model.index(std::max(0, static_cast<int>(m_nodes.size()) - 1), kFileListColumnCount - 1));
}

std::vector<int> CFileListCtrl::ContextMenuCommands() const {
    std::vector<int> ids{kMenuPreview, kMenuRecover};
    // The locate entry is offered only where thumbnails are turned off.
    if (!m_thumbnailsEnabled) ids.push_back(kMenuLocate);
    ids.push_back(kMenuProperties);
    return ids;
}

void CFileListCtrl::ShowContextMenu(const QPoint& globalPos) {
    QMenu menu(this);
    for (int id : ContextMenuCommands()) {
        const int text = id == kMenuPreview      ? kPreviewString
                         : id == kMenuRecover    ? kRecoverString
                         : id == kMenuProperties ? kPropertiesString
                                                 : kLocateString;
        if (id == kMenuProperties) menu.addSeparator();
        menu.addAction(velta::ui::Qs(velta::ui::LoadStr(text)))->setData(id);
    }
    // exec waits for the choice and gives null when the menu is dismissed. The chosen id goes out
    // to the page and is not handled here.
    if (QAction* chosen = menu.exec(globalPos)) emit commandForPage(chosen->data().toInt());
}

// False means the id is not one of this pane's commands, so a caller can try elsewhere.
bool CFileListCtrl::OnCommand(int id) {
    switch (id) {
    case kViewButton:
        if (m_thumbnailsEnabled) {
            const QWidget& b = m_buttons[0];
            // Opens just under the button and returns at once; the choice comes back into this
            // function through the menu's triggered signal.
            m_viewMenu.popup(b.mapToGlobal(QPoint(0, b.height() + 1)));
        } else {
            CMessageBoxDlg box;
            ShowMessageBox(MB_INFORMATION_ICON, MB_BUTTON_OK, box, nullptr, velta::ui::LoadStr(kNoThumbnailsString), 0);
        }
        return true;
    case kSelectButton: CheckAllFiles(true); return true;
    case kDeselectButton: CheckAllFiles(false); return true;
    case kStateButton: {
        CAttributesStates legend;
        legend.DoModal();
        return true;
    }
    case kViewList: OnViewList(); return true;
    case kViewThumbnail: OnViewThumbnail(); return true;
    case kPreviewCommand: emit commandForPage(kPreviewCommand); return true;
    default: return false;
    }
}

void CFileListCtrl::OnViewList() {
    // Keeps the menu mark right when the switch came from code, as from ClearList.
    m_listAction->setChecked(true);
    const int selected = m_thumbs.SelectedIndex();
    // isVisibleTo asks whether the view would show if this pane did. isVisible would be false
    // while the pane is off screen, and the selection would be lost.
    if (m_thumbs.isVisibleTo(this) && selected >= 0) {
        m_list.setCurrentIndex(m_model.index(selected, 0));
        m_list.scrollTo(m_model.index(selected, 0));
    }
    m_thumbs.hide();
    m_list.show();
    m_list.setFocus();
    m_mode = 1;
}

void CFileListCtrl::OnViewThumbnail() {
    m_thumbnailAction->setChecked(true);
    // Must come before m_mode changes, because GetSelectedIndex asks the view that m_mode names.
    const int selected = GetSelectedIndex();
    if (selected >= 0) {
        m_thumbs.setCurrentIndex(m_model.index(selected, 0));
        m_thumbs.scrollTo(m_model.index(selected, 0));
    }
    m_loader.ClearQueue();
    m_list.hide();
    // Set before the view is shown: hints that arrive while m_mode is not 2 are dropped.
    m_mode = 2;
    m_thumbs.setGeometry(rect());
    m_thumbs.show();
    m_thumbs.setFocus();
    // Queued so that the range is taken after the view has its new size and layout.
    QMetaObject::invokeMethod(&m_thumbs, &CBreviaryImageListCtrl::SendCacheHint, Qt::QueuedConnection);
}
