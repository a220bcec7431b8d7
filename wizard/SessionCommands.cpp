// Load and Save Session through the file chooser seam, and the deep scan of the volume a deleted-file result shows.
#include "wizard/SessionCommands.h"

#include "engine/writer/TargetOnSource.h"
#include "platform/AsciiCase.h"
#include "platform/ui/Resources.h"
#include "platform/ui/Seams.h"
#include "storage/device/DeviceListItem.h"
#include "wizard/CCompleteRecoveryPartitionDeviceSelectController.h"
#include "wizard/CDeleteRecoveryPartitionDeviceSelectController.h"
#include "wizard/CFileSelectController.h"
#include "wizard/CLostRecoveryDiskDeviceSelectController.h"
#include "wizard/CRecoveryModeSelectController.h"
#include "wizard/CWizardSheet.h"
#include "wizard/RecoveryLog.h"
#include "wizard/ScanStateProgress.h"
#include "wizard/SingleFileRecovery.h"
#include "wizard/WizardStrings.h"
#include "wizard/scanstate/StateFiles.h"
#include "wizard/scanstate/StateRuns.h"

namespace {

// Carries out the sheet's Load Session, Save Session and Deep Scan commands. Loading and saving
// both need the archive folder, ask for a path and insist on the rdf extension before the state
// run starts. A load is tried in the current mode first and then in the other scanning mode. Deep
// Scan takes the volume selected on the deleted-file page over to the deep-scan page and starts
// there. The mode held by the mode controller is shared by these paths, so a failed try in the
// other mode has to set it back.
void Tell(CWizardSheet& sheet, int stringId) {
    ShowMessageBox(MB_INFORMATION_ICON, MB_BUTTON_OK, sheet.MessageBox(), nullptr, velta::ui::LoadStr(stringId), 0);
}

// Null if there is no current page or the page has no controller, so callers must check.
IWizardPageController* CurrentController(CWizardSheet& sheet) {
    CWizardPage* page = sheet.CurrentPage();
    return page != nullptr ? page->GetController() : nullptr;
}

// The device controller of a mode, linked behind the mode controller, its temp file marked and its list fresh.
IDeleteRecoveryPartitionDeviceSelectController* SwitchToMode(int mode) {
    CRecoveryModeSelectController* modes = CRecoveryModeSelectController::GetInstance();
    modes->SetMode(mode);
    // The cast gives both branches a common type, as the two controllers are different classes.
    IDeleteRecoveryPartitionDeviceSelectController* device =
        mode == kModeComplete ? static_cast<IDeleteRecoveryPartitionDeviceSelectController*>(
                                    CCompleteRecoveryPartitionDeviceSelectController::GetInstance())
                              : CLostRecoveryDiskDeviceSelectController::GetInstance();
    // The link is made first, so the controller passed to SaveCurrentMode already leads back to
    // the mode controller.
    device->SetPrevious(modes);
    velta::scanstate::SaveCurrentMode(device);
    device->RefreshDeviceList();
    return device;
}

bool RestoreThroughOtherMode(IWizardPageController* current, const std::string& path) {
    const int mode = current->GetRecoveryMode();
    // Only the deep-scan and lost-partition modes can stand in for each other; from any other mode
    // the load simply fails.
    if (mode != kModeComplete && mode != kModeLost) return false;
    const int other = mode == kModeComplete ? kModeLost : kModeComplete;
    // From the deep-scan mode, the file is tried as a lost-partition session. If that fails too,
    // the second SwitchToMode restores the mode and its device list, so the user stays in the mode
    // they started from.
    if (RestoreRecoveryFromFile(SwitchToMode(other), path)) return true;
    SwitchToMode(mode);
    return false;
}

// The source of the job whose state is saved: the nearest controller back along the pages that has one.
bool SessionSourceHolds(IWizardPageController* current, const std::string& path) {
    // The walk stops at the first controller that has a source, and that one alone decides. If
    // none has one, the answer is false and the save goes on without a warning.
    for (IWizardPageController* c = current; c != nullptr; c = c->GetPrevious()) {
        DeviceListItem entry;
        if (SourceEntryOf(c->GetSelectedDevice(), entry)) return IsPathOnSource(path, PlaceOfSource(entry));
    }
    return false;
}

}  // namespace

bool HasRdfExtension(const std::string& path) {
    const size_t slash = path.rfind('/');
    const size_t dot = path.rfind('.');
    // A dot before the last slash belongs to a folder: in "/a.rdf/state" the dot is at 2 and the
    // slash at 6, so the path has no extension.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return false;
    return velta::EqualsIgnoringAsciiCase(std::string_view(path).substr(dot + 1), "rdf");
}

void LoadSession(CWizardSheet& sheet) {
    const std::string folder = velta::scanstate::ArchiveFolder();
    // Without an archive folder the command ends with no message.
    if (folder.empty()) return;
    IWizardPageController* current = CurrentController(sheet);
    if (current == nullptr) return;
    const std::string path = velta::ui::GetFileChooser().OpenFile(&sheet, "", velta::ui::LoadStr(kStrRdfFilter), folder);
    // An empty path is treated as a cancelled choice and is not reported.
    if (path.empty()) return;
    if (!HasRdfExtension(path)) {
        Tell(sheet, kStrOnlySelectRdf);
        return;
    }
    LogRecoveryMode(kLogRestoring);
    // The other mode is tried only after the current one fails, because trying it changes the mode
    // and refreshes a device list.
    if (RestoreRecoveryFromFile(current, path) || RestoreThroughOtherMode(current, path)) {
        LogRecoveryMode(kLogRestoreDone);
        return;
    }
    LogRecoveryMode(kLogRestoreFailed);
    Tell(sheet, kStrRestoreFailed);
}

void SaveSession(CWizardSheet& sheet) {
    const std::string folder = velta::scanstate::ArchiveFolder();
    if (folder.empty()) return;
    IWizardPageController* current = CurrentController(sheet);
    // A timestamped name is proposed only if there is a controller to save; otherwise the chooser
    // gets just the folder.
    const std::string initial = current != nullptr ? folder + "/" + velta::scanstate::MakeTimestampedStateName() : folder + "/";
    const std::string path = velta::ui::GetFileChooser().SaveFile(&sheet, "", initial, velta::ui::LoadStr(kStrRdfFilter));
    if (path.empty()) return;
    // The extension is required, not added: "state" is refused, and the user has to start the
    // command again.
    if (!HasRdfExtension(path)) {
        Tell(sheet, kStrOnlySaveRdf);
        return;
    }
    // A scan state is megabytes written over the free space where the deleted files lie: as for found files.
    if (SessionSourceHolds(current, path)) {
        const int answer = ShowMessageBox(MB_WARNING_ICON, MB_BUTTON_YES | MB_BUTTON_NO | MB_DEFAULT_NO, sheet.MessageBox(),
                                          nullptr, velta::ui::LoadStr(kStrSaveOnSourceDriveCaution), 0);
        if (answer != velta::ui::IDOK) return;
    }
    // A save that failed must not look like one that worked.
    std::string reason;
    // With no controller there is nothing to save, so a fixed message is shown. Otherwise the
    // failed save supplies its reason.
    if (current == nullptr) Tell(sheet, kStrSaveStatesFailed);
    else if (!SaveRecoveryStatesToFile(path, current, &reason)) TellStateSaveFailed(reason);
}

void StartDeepScan(CWizardSheet& sheet) {
    CRecoveryModeSelectController* modes = CRecoveryModeSelectController::GetInstance();
    // The command applies only to deleted-file results; in other modes it does nothing.
    if (modes->GetMode() != kModeDelete) return;
    // The file page's controller is reset while its page is still current, before the mode
    // changes.
    if (sheet.CurrentIndex() == kPageFileSelect) CFileSelectController::GetInstance()->Reset();
    CDeviceSelectView& deleted = sheet.DeletePage().DeviceView();
    const int row = deleted.GetSelectedRow();
    // Null covers both no selection and a row without data.
    const auto* shown = row >= 0 ? static_cast<const DeviceListItem*>(deleted.GetRowData(row)) : nullptr;
    if (shown == nullptr) return;
    // The deleted-file list is refreshed and freed on its own; the scan runs on the deep-scan list's own entry.
    const DeviceListItem wanted = *shown;
    // Follows the user's own route: mode page, mode, next. SetMode must come before GoNext, so
    // that the step forward is taken in the deep-scan mode.
    sheet.ShowPage(kPageModeSelect);
    modes->SetMode(kModeComplete);
    modes->GoNext();
    CCompleteRecoveryPartitionDeviceSelectController* deep = CCompleteRecoveryPartitionDeviceSelectController::GetInstance();
    // The deep-scan list may lack an image opened on the deleted-file page. It is then opened from
    // the copied sector count, caption and path, and the list is refreshed before the second
    // search. A volume that is not an image gets no second try.
    DeviceListItem* entry = deep->FindSameEntry(wanted);
    if (entry == nullptr && wanted.kind == kDeviceEntryImage &&
        deep->OpenImageFileDevice(wanted.sectorCount, wanted.caption, wanted.imagePath)) {
        deep->RefreshDeviceList();
        entry = deep->FindSameEntry(wanted);
    }
    // The wizard stays in the deep-scan mode here, with no scan started.
    if (entry == nullptr) return;
    CDeviceSelectView& list = sheet.CompletePage().DeviceView();
    for (int i = 0; i < list.GetRowCount(); ++i) {
        // Rows are matched by address, so entry must come from the list as it stands after the
        // refresh.
        if (list.GetRowData(i) == entry) list.SelectRow(i);
    }
    // The scan receives the entry itself and does not depend on the selection made above.
    deep->ScanChosenEntry(entry);
}
