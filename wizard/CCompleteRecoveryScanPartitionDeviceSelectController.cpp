// The deep scan's candidates on page 5: the scanned volume or image of page 2, one progress window for all trees.
#include "wizard/CCompleteRecoveryScanPartitionDeviceSelectController.h"

#include <QApplication>
#include <QCursor>

#include "app/dialogs/CMessageBoxDlg.h"
#include "platform/ui/Resources.h"
#include "storage/device/DeviceListItem.h"
#include "wizard/CScanPartitionDeviceSelectPage.h"
#include "wizard/WizardStrings.h"

namespace {

// Adapts the shared candidate page to the deep scan: its texts and limits, and the hooks through
// which the base class gets the scanned device. That device is not stored here but taken from
// GetSelectedDevice at each call, and its kind is checked before the object is cast. Results enter
// through SetFoundPartitions, which passes them to TakeOverScan while a scoped wait cursor is
// shown.
struct WaitCursor {
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
};

constexpr ScanPartitionMode kCompleteMode = {
    .page = kPageCompleteScanPartitionSelect,
    .goBackQuestion = kStrGoBackToDeviceList,
    .noCandidatesText = kStrChooseDevice,
    .noTickText = kStrChoosePartition,
    .tooManyTicksText = kStrSelectEachPartition,
    .preCheckLimit = 1,
    .windowPerTree = false,
};

}  // namespace

CCompleteRecoveryScanPartitionDeviceSelectController* CCompleteRecoveryScanPartitionDeviceSelectController::GetInstance() {
    static CCompleteRecoveryScanPartitionDeviceSelectController instance;
    return &instance;
}

CCompleteRecoveryScanPartitionDeviceSelectController::CCompleteRecoveryScanPartitionDeviceSelectController()
    : CScanPartitionControllerBase(kCompleteMode) {}

// The cast holds only for kSelectedDeviceItem, so any other kind gives null. An entry may also
// carry a null device, so a caller has to expect null in both cases.
IStorageDevice* CCompleteRecoveryScanPartitionDeviceSelectController::SelectedDeviceOfEntry() {
    const SelectedDevice selected = GetSelectedDevice();
    if (selected.kind != kSelectedDeviceItem || selected.object == nullptr) return nullptr;
    return static_cast<DeviceListItem*>(selected.object)->device;
}

// The page gets the whole entry here, not just its device, and null when the selection is of
// another kind.
void CCompleteRecoveryScanPartitionDeviceSelectController::ShowScannedDevice(CScanPartitionDeviceSelectPage& page) {
    const SelectedDevice selected = GetSelectedDevice();
    page.ShowDeviceLayout(selected.kind == kSelectedDeviceItem ? static_cast<const DeviceListItem*>(selected.object)
                                                               : nullptr);
}

// Without a device the build finds nothing, and says so.
bool CCompleteRecoveryScanPartitionDeviceSelectController::TreeDevice(IStorageDevice*& device) {
    device = SelectedDeviceOfEntry();
    return true;
}

void CCompleteRecoveryScanPartitionDeviceSelectController::TellNoFilesFound(CScanPartitionDeviceSelectPage& page) {
    ShowMessageBox(MB_INFORMATION_ICON, MB_BUTTON_OK, page.MessageBox(), nullptr, velta::ui::LoadStr(kStrNoFilesFound), 0);
}

// Page 2 releases hits from its unique_ptr in this call, so from here on it no longer frees the
// list.
void CCompleteRecoveryScanPartitionDeviceSelectController::SetFoundPartitions(CandidateList& candidates,
                                                                             SearchControllerList& searchers,
                                                                             CRawFileInfoList* hits) {
    // Being a local object, it restores the cursor however the function is left.
    WaitCursor wait;
    TakeOverScan(candidates, searchers, hits, SIZE_MAX);
}
