// The device pages: the table 49 pixels in from each side under a rounded grey panel, buttons along the top.
#include "wizard/CDeviceSelectPage.h"

#include <QCursor>
#include <QMenu>
#include <QPainter>

#include "platform/ui/DialogBase.h"
#include "platform/ui/Resources.h"
#include "platform/ui/Text.h"
#include "storage/device/DeviceListItem.h"
#include "storage/device/IStorageDevice.h"
#include "views/properties/CScanPartitionPropertiesDlg.h"
#include "wizard/IDeleteRecoveryPartitionDeviceSelectController.h"
#include "wizard/WizardStrings.h"

namespace {
// Lays out the shared device page and turns its input into commands. Buttons, the double-click and
// both menus send ids that OnCommand maps to controller calls, so the page itself holds no
// recovery logic. The controller is set after construction, and the code here checks it for null
// before use. Row data links the table to the entries, with null standing for the
// previous-recovery row.
constexpr int kTableLeft = 49;
constexpr int kTableTop = 52;
constexpr QPoint kDiskImageAt(242, 5);
}  // namespace

CDeviceSelectPage::CDeviceSelectPage(const Setup& setup, std::unique_ptr<CButtonPlus> option,
                                     std::unique_ptr<CButtonPlus> refresh, std::unique_ptr<CButtonPlus> diskImage,
                                     QWidget* parent)
    : CWizardPage(parent),
      m_setup(setup),
      m_helpTopic(setup.helpTopic),
      m_table(this),
      m_option(std::move(option)),
      m_refresh(std::move(refresh)),
      m_diskImage(std::move(diskImage)) {
    velta::ui::SetDlgCtrlID(&m_table, kDeviceTable);
    m_table.View().LoadRowIcons({213, 211, 212, 354, 353, 352, 358});
    m_table.Header().model()->setHeaderData(0, Qt::Horizontal, velta::ui::Qs(velta::ui::LoadStr(setup.columnTitleId)));
    const std::pair<CButtonPlus*, int> buttons[] = {{m_option.get(), setup.optionId}, {m_refresh.get(), setup.refreshId},
                                                    {m_diskImage.get(), setup.diskImageId}};
    for (const auto& [button, id] : buttons) {
        // A page may pass null for the refresh and disk image buttons; the option button is
        // required, as LayoutChildren dereferences it unchecked.
        if (button == nullptr) continue;
        button->setParent(this);
        RouteClicks(button, id);
        button->show();
    }
    // Activating a row sends the recover command, so it ends in the controller's GoNext just as
    // that command does from elsewhere.
    connect(&m_table, &CDeviceSelectCtrl::activated, this, [this] { SendCommand(m_setup.recoverId); });
    connect(&m_table, &CDeviceSelectCtrl::contextRequested, this, [this] {
        if (!IsBusy()) OpenContextMenu();
    });
}

IWizardPageController* CDeviceSelectPage::GetController() { return m_controller; }

void CDeviceSelectPage::LayoutChildren(int w, int h) {
    // The height leaves 6 pixels below the table: 52 + (h - 58) = h - 6. A page 800 wide gives a
    // table 702 wide.
    m_table.setGeometry(kTableLeft, kTableTop, w - 2 * kTableLeft, h - 58);
    const auto place = [w](CButtonPlus& b, QPoint at) {
        // A negative x counts from the right edge: -100 on a page 800 wide becomes 700.
        if (at.x() < 0) at.setX(w + at.x());
        b.setGeometry(QRect(at, b.BitmapSize()));
    };
    place(*m_option, m_setup.option);
    if (m_refresh != nullptr) place(*m_refresh, m_setup.refresh);
    if (m_diskImage != nullptr) place(*m_diskImage, kDiskImageAt);
    if (m_setup.kind == DevicePageKind::Delete) HideAndDisable(m_option.get());
}

void CDeviceSelectPage::PaintBackground(QPainter& p) {
    PaintListPanel(p);
    PaintOverlay(p);
}

bool CDeviceSelectPage::PreviousRowSelected() {
    const int row = DeviceView().GetSelectedRow();
    // Null row data means the previous recovery only on pages that list it, so the Delete kind is
    // ruled out first.
    return m_setup.kind != DevicePageKind::Delete && row >= 0 && DeviceView().GetRowData(row) == nullptr;
}

std::vector<DeviceMenuItem> CDeviceSelectPage::ContextMenuItems() {
    const bool selected = DeviceView().GetSelectedRow() >= 0;
    // IsImageSelected also updates the controller's current entry, which a removal chosen from
    // this menu then acts on.
    const bool image = m_controller != nullptr && m_setup.kind != DevicePageKind::Delete && m_controller->IsImageSelected();
    return DeviceContextMenuItems(m_setup.kind, selected, PreviousRowSelected(), image);
}

void CDeviceSelectPage::OpenContextMenu() {
    QMenu menu(this);
    for (const DeviceMenuItem& item : ContextMenuItems()) {
        QAction* action = menu.addAction(velta::ui::Qs(item.text));
        const int command = item.command;
        connect(action, &QAction::triggered, this, [this, command] { SendCommand(command); });
    }
    menu.exec(QCursor::pos());
}

void CDeviceSelectPage::OpenDiskImageMenu() {
    if (m_controller == nullptr) return;
    const bool device = m_controller->SelectCurrentDevice();
    // The image question is asked only when a device is selected. Creating is then offered for a
    // real device and removing for an image, never both; opening needs no selection.
    const bool image = device && m_controller->IsImageSelected();
    QMenu menu(this);
    QAction* create = menu.addAction(velta::ui::Qs(velta::ui::LoadStr(kStrDiskImage)));
    QAction* open = menu.addAction(velta::ui::Qs(velta::ui::LoadStr(kStrOpenDiskImage)));
    QAction* remove = menu.addAction(velta::ui::Qs(velta::ui::LoadStr(kStrDeleteImage)));
    create->setEnabled(device && !image);
    remove->setEnabled(device && image);
    // exec returns null when the menu is dismissed, which matches none of the three actions, so no
    // command is sent.
    QAction* chosen = menu.exec(QCursor::pos());
    if (chosen == create) SendCommand(kCreateImage);
    else if (chosen == open) SendCommand(kOpenImage);
    else if (chosen == remove) SendCommand(kRemoveImage);
}

bool CDeviceSelectPage::SelectedDeviceExtent(LostPartitionRecord& extent) {
    const int row = DeviceView().GetSelectedRow();
    const auto* item = row >= 0 ? static_cast<const DeviceListItem*>(DeviceView().GetRowData(row)) : nullptr;
    if (item == nullptr) return false;
    // Only volume entries carry a start on a disk, taken from their first extent; other kinds
    // start at 0.
    extent.startSector = item->kind == kDeviceEntryVolume ? item->extents[0].startSector : 0;
    // The device's own total is preferred, and the entry's stored count serves when there is no
    // device.
    extent.sectorCount = item->device != nullptr ? item->device->GetTotalSectors() : item->sectorCount;
    return true;
}

void CDeviceSelectPage::ShowDeviceProperties() {
    LostPartitionRecord extent;
    if (!SelectedDeviceExtent(extent)) return;
    CScanPartitionPropertiesDlg dlg(this);
    // The dialog keeps a pointer to the local extent, which is declared first and so outlives it.
    dlg.m_lostPartition = &extent;
    dlg.DoModal();
}

void CDeviceSelectPage::RemoveSelected() {
    if (m_controller != nullptr) m_controller->RemoveImageEntry();
}

bool CDeviceSelectPage::OnCommand(int id) {
    // Handled before the controller check because the properties come from the row alone and work
    // without a controller.
    if (id == kDevicePropertiesCommand) {
        ShowDeviceProperties();
        return true;
    }
    if (m_controller == nullptr) return false;
    // The button ids differ from page to page, so they are compared with the setup at run time.
    // Returning false tells the caller that the id was not handled here.
    if (id == m_setup.optionId) m_controller->ShowAdvancedSettings();
    else if (id == m_setup.refreshId) m_controller->RefreshDeviceList();
    else if (id == m_setup.diskImageId) OpenDiskImageMenu();
    else if (id == m_setup.recoverId) m_controller->GoNext();
    else if (id == kCreateImage) m_controller->CreateDiskImage();
    else if (id == kOpenImage) m_controller->OpenDiskImage();
    else if (id == kRemoveImage) RemoveSelected();
    else return false;
    return true;
}
