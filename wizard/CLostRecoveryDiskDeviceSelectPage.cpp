// The lost-partition recovery's disk list: its buttons, column title and commands.
#include "wizard/CLostRecoveryDiskDeviceSelectPage.h"

#include "app/controls/CTextSmallIconButtonPlus.h"
#include "storage/device/DiskListItem.h"
#include "storage/device/IStorageDevice.h"
#include "wizard/WizardStrings.h"
#include "wizard/CLostRecoveryDiskDeviceSelectController.h"

// Sets the shared device page up for whole disks by passing it the command ids, column title and
// three buttons. The selected row's data pointer links page and controller: it is read as a
// DiskListItem, and null means there is no extent to report.
CLostRecoveryDiskDeviceSelectPage::CLostRecoveryDiskDeviceSelectPage(QWidget* parent)
    : CDeviceSelectPage({DevicePageKind::LostDisk, 51, kStrDiskColumn, kOption, kRefresh, kDiskImage, kRecover, QPoint(48, 5), QPoint(143, 5)},
                        std::make_unique<CTextSmallIconButtonPlus>(161, 162, 163, 164, kStrOption),
                        std::make_unique<CTextSmallIconButtonPlus>(165, 166, 167, 168, kStrRefresh),
                        std::make_unique<CTextSmallIconButtonPlus>(169, 170, 171, 172, kStrDiskImage), parent) {}

void CLostRecoveryDiskDeviceSelectPage::RemoveSelected() {
    auto* controller = CLostRecoveryDiskDeviceSelectController::GetInstance();
    // The previous recovery and an image are removed by different controller calls, so the kind of
    // row is settled first.
    if (PreviousRowSelected()) controller->RemovePreviousRecoveryEntry();
    else controller->RemoveImageEntry();
}

bool CLostRecoveryDiskDeviceSelectPage::SelectedDeviceExtent(LostPartitionRecord& extent) {
    // The rows of this page carry disk list entries: a disk or an image, each read whole.
    const int row = DeviceView().GetSelectedRow();
    const auto* entry = row >= 0 ? static_cast<const DiskListItem*>(DeviceView().GetRowData(row)) : nullptr;
    if (entry == nullptr) return false;
    extent.startSector = 0;
    // Without a device the sector count kept in the entry is used, so the extent can still be
    // reported.
    extent.sectorCount = entry->device != nullptr ? entry->device->GetTotalSectors() : entry->sectorCount;
    return true;
}
