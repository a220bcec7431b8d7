// The lost mode's deep-scan candidates on page 6: the twin of page 5 with the lost disk as its device.
#include "wizard/CLostRecoveryScanPartitionDeviceSelectController.h"

#include "engine/search/FoundPartition.h"
#include "platform/ui/Resources.h"
#include "platform/ui/Seams.h"
#include "storage/device/CBasicPartitionDevice.h"
#include "storage/device/DiskListItem.h"
#include "wizard/CLostRecoveryDiskDeviceSelectController.h"
#include "wizard/CScanPartitionDeviceSelectPage.h"
#include "wizard/WizardStrings.h"

namespace {

// Fills in for the lost mode what the shared scan-partition base leaves open: its texts and limits
// in kLostMode, its devices and its message. A finished scan enters through
// SetLostScanFoundPartitions and goes straight to the base's TakeOverScan, which calls
// ShowScannedDevice back. StateDevice is asked when a saved state is loaded, TreeDevice when Next
// is pressed. The disk is not kept here: DiskEntry reads the lost-disk controller's selection at
// each call, so that selection must still stand when these run.
constexpr ScanPartitionMode kLostMode = {
    .page = kPageLostScanPartitionSelect,
    .goBackQuestion = kStrLostGoBackToDeviceList,
    .noCandidatesText = 0,
    .noTickText = kStrLostChoosePartition,
    .tooManyTicksText = kStrSelectPartitionTitle,
    .preCheckLimit = kMaxTickedPartitions,
    .windowPerTree = true,
};

}  // namespace

CLostRecoveryScanPartitionDeviceSelectController* CLostRecoveryScanPartitionDeviceSelectController::GetInstance() {
    static CLostRecoveryScanPartitionDeviceSelectController instance;
    return &instance;
}

CLostRecoveryScanPartitionDeviceSelectController::CLostRecoveryScanPartitionDeviceSelectController()
    : CScanPartitionControllerBase(kLostMode) {}

// The kind tells what the untyped object pointer refers to, so it is checked before the cast; with
// another kind selected the result is null, which StateDevice passes on as null.
DiskListItem* CLostRecoveryScanPartitionDeviceSelectController::DiskEntry() {
    const SelectedDevice disk = CLostRecoveryDiskDeviceSelectController::GetInstance()->GetSelectedDevice();
    return disk.kind == kSelectedDisk ? static_cast<DiskListItem*>(disk.object) : nullptr;
}

void CLostRecoveryScanPartitionDeviceSelectController::ShowScannedDevice(CScanPartitionDeviceSelectPage& page) {
    page.ShowDeviceLayout(DiskEntry());
}

// The searchers of a saved state read the whole disk.
IStorageDevice* CLostRecoveryScanPartitionDeviceSelectController::StateDevice() {
    DiskListItem* disk = DiskEntry();
    return disk != nullptr ? disk->device : nullptr;
}

// The trees are read from the chosen found partition, else from the disk.
bool CLostRecoveryScanPartitionDeviceSelectController::TreeDevice(IStorageDevice*& device) {
    const SelectedDevice selected = GetSelectedDevice();
    // Only a found partition may be cast to FoundPartition. If its partitionDevice is null there
    // is no fall-back to the disk: device becomes null and the result is false.
    if (selected.kind == kSelectedFoundPartition && selected.object != nullptr)
        device = static_cast<FoundPartition*>(selected.object)->partitionDevice;
    else
        device = StateDevice();
    // False makes the base's GoNext return before it builds a tree.
    return device != nullptr;
}

void CLostRecoveryScanPartitionDeviceSelectController::TellNoFilesFound(CScanPartitionDeviceSelectPage& page) {
    velta::ui::StandardMessageBox(&page, velta::ui::LoadStr(kStrNoFilesFound), "", velta::ui::MB_ICONINFORMATION);
}

void CLostRecoveryScanPartitionDeviceSelectController::SetLostScanFoundPartitions(CandidateList& candidates,
                                                                                 SearchControllerList& searchers,
                                                                                 CRawFileInfoList* hits) {
    TakeOverScan(candidates, searchers, hits, kMaxLostScanCandidates);
}
