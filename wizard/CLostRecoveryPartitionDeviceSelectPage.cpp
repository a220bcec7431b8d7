// The found-partition list: a double click, the menu's Recover and Next all build the chosen partition's tree; the
// menu's Properties tells where the partition lies.
#include "wizard/CLostRecoveryPartitionDeviceSelectPage.h"

#include "app/controls/CTextSmallIconButtonPlus.h"
#include "engine/search/FoundPartition.h"
#include "platform/ui/DialogBase.h"
#include "wizard/WizardStrings.h"

CLostRecoveryPartitionDeviceSelectPage::CLostRecoveryPartitionDeviceSelectPage(QWidget* parent)
    // Found partitions are refreshed by a new search and are no source of an image: no Refresh or Disk Image.
    : CDeviceSelectPage({DevicePageKind::LostPartition, 51, kStrPartitionColumn, kOption, 0, 0, kRecover,
                         QPoint(48, 5), QPoint(48, 5)},
                        std::make_unique<CTextSmallIconButtonPlus>(161, 162, 163, 164, kStrOption), nullptr, nullptr,
                        parent),
      m_fullScan(this) {
    velta::ui::SetDlgCtrlID(&m_fullScan, kFullScan);
    m_fullScan.setGeometry(224, 12, 12, 12);
    // Not an automatic box: the page decides its state.
    connect(&m_fullScan, &QCheckBox::clicked, this, [this] {
        m_fullScan.setChecked(!m_fullScan.isChecked());
        SendCommand(kFullScan);
    });
    connect(&DeviceTable(), &CDeviceSelectCtrl::selectionChanged, this, [this] {
        m_fullScan.setChecked(false);
        if (m_controller != nullptr) m_controller->SetFullScan(false);
    });
}

void CLostRecoveryPartitionDeviceSelectPage::LayoutChildren(int width, int height) {
    CDeviceSelectPage::LayoutChildren(width, height);
    HideAndDisable(&OptionButton());
    HideAndDisable(&m_fullScan);
}

void CLostRecoveryPartitionDeviceSelectPage::ToggleFullScan() {
    const bool on = !m_fullScan.isChecked();
    m_fullScan.setChecked(on);
    if (m_controller != nullptr) m_controller->SetFullScan(on);
    if (on) DeviceView().ClearSelection();
}

bool CLostRecoveryPartitionDeviceSelectPage::SelectedDeviceExtent(LostPartitionRecord& extent) {
    const int row = DeviceView().GetSelectedRow();
    const auto* found = row >= 0 ? static_cast<const FoundPartition*>(DeviceView().GetRowData(row)) : nullptr;
    if (found == nullptr) return false;
    extent.startSector = found->start;
    extent.sectorCount = found->sectors;
    return true;
}

bool CLostRecoveryPartitionDeviceSelectPage::OnCommand(int id) {
    if (id == kDevicePropertiesCommand) return CDeviceSelectPage::OnCommand(id);
    if (m_controller == nullptr) return false;
    switch (id) {
    case kOption: m_controller->ShowAdvancedSettings(); return true;
    case kFullScan: ToggleFullScan(); return true;
    case kRecover: m_controller->GoNext(); return true;
    default: return false;
    }
}
