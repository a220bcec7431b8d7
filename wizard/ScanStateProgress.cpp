// Restores run on this thread behind their window; the asynchronous save runs on a worker and reports through an
// atomic, so nothing the worker touches is a widget.
#include "wizard/ScanStateProgress.h"

#include <atomic>
#include <cstdio>

#include "app/dialogs/CBuildDirectoryDlg.h"
#include "app/dialogs/CDIRBuildCallback.h"
#include "app/dialogs/CMessageBoxDlg.h"
#include "platform/ProgramFolder.h"
#include "platform/WorkerJob.h"
#include "platform/ui/MainWindow.h"
#include "platform/ui/Resources.h"
#include "platform/ui/UiThread.h"
#include "platform/ui/WinTypes.h"
#include "wizard/CCompleteRecoveryPartitionDeviceSelectController.h"
#include "wizard/CCompleteRecoveryScanPartitionDeviceSelectController.h"
#include "wizard/CFileSelectController.h"
#include "wizard/CLostRecoveryDiskDeviceSelectController.h"
#include "wizard/CLostRecoveryPartitionDeviceSelectController.h"
#include "wizard/CLostRecoveryScanPartitionDeviceSelectController.h"
#include "wizard/CWizardSheet.h"
#include "wizard/OwnFilesPlacement.h"
#include "wizard/WizardStrings.h"
#include "wizard/scanstate/StateRuns.h"

namespace {

// The staged progress window without a Cancel, shown while it lives.
class StateProgressWindow {
public:
    // Runs the loading and saving of scan states behind a progress window and joins the result to
    // the wizard. A restore loads the controllers on the calling thread, using
    // WizardChainController to turn a type number into its controller, then places the program's
    // own files and activates the last controller. The asynchronous save hands its work to a
    // worker and waits for it, while the save to a chosen path runs on the calling thread.
    // Progress goes through the window's callback, so the window must outlive each run.
    explicit StateProgressWindow(int textId) : m_callback(&m_dialog) {
        m_dialog.Create();
        m_dialog.SetWindowText(velta::ui::LoadStr(textId));
        m_dialog.ShowItem(velta::ui::IDCANCEL, false);
        m_dialog.SetCancelBlocked(true);
        m_dialog.show();
    }
    // Closing here means that each way out of the owning scope ends the window.
    ~StateProgressWindow() { m_dialog.EndDialog(0); }
    IDIRBuildCallback* Callback() { return &m_callback; }

private:
    // The order of these members matters: the lock is taken before the dialog exists and released
    // after it is gone, and the callback, which holds the dialog's address, is built after it and
    // destroyed before it.
    velta::ui::MainWindowLock m_lock;
    CBuildDirectoryDlg m_dialog;
    CDIRBuildCallback m_callback;
};

// A null path selects the mode's last recovery, any other the named file. The result is the last
// restored controller, or null on failure.
IWizardPageController* Restore(IWizardPageController* controller, const std::string* path) {
    IWizardPageController* last = nullptr;
    {
        // The inner block ends the window before the restored page is activated.
        StateProgressWindow window(kStrRestorePrevious);
        last = path == nullptr
                   ? velta::scanstate::LoadLastRecoveryStates(controller, window.Callback(), WizardChainController)
                   : velta::scanstate::LoadRecoveryStatesFrom(controller, *path, window.Callback(), WizardChainController);
    }
    // After a failed load nothing is placed or activated.
    if (last != nullptr) {
        // The restored device is the job's source from here on.
        PlaceOwnFilesForSource(last->GetSelectedDevice());
        last->Activate();
    }
    return last;
}

}  // namespace

IWizardPageController* WizardChainController(int type) {
    // A new chain type needs a case here, or its lookup yields null. The controllers are
    // singletons, so the caller does not own them.
    switch (type) {
    case kControllerCompletePartitionSelect: return CCompleteRecoveryPartitionDeviceSelectController::GetInstance();
    case kControllerCompleteScanPartitionSelect: return CCompleteRecoveryScanPartitionDeviceSelectController::GetInstance();
    case kControllerLostDiskSelect: return CLostRecoveryDiskDeviceSelectController::GetInstance();
    case kControllerLostPartitionSelect: return CLostRecoveryPartitionDeviceSelectController::GetInstance();
    case kControllerLostScanPartitionSelect: return CLostRecoveryScanPartitionDeviceSelectController::GetInstance();
    case kControllerFileSelect: return CFileSelectController::GetInstance();
    default: return nullptr;
    }
}

bool RestoreLastRecovery(IWizardPageController* controller) { return Restore(controller, nullptr) != nullptr; }

bool RestoreRecoveryFromFile(IWizardPageController* controller, const std::string& path) {
    return Restore(controller, &path) != nullptr;
}

bool SaveRecoveryStatesAsync(IWizardPageController* controller, std::string* reason) {
    StateProgressWindow window(kStrSaveRecoveryStates);
    std::atomic<bool> saved{false};
    std::string why;  // written by the worker, read only after it ended
    // The pointer is fetched on this thread before the worker starts, so the worker never touches
    // the window object itself.
    IDIRBuildCallback* callback = window.Callback();
    // The lambda refers to locals of this function, which is sound only because RunJob waits for
    // the job before returning.
    const bool ran = velta::RunJob(velta::ui::WaitForWorker, [&] {
        saved.store(velta::scanstate::SaveRecoveryStates(controller, callback, &why));
    });
    // A job that never ran leaves no reason of its own, so one is supplied.
    if (!ran && why.empty()) why = "the save could not be started";
    if (reason != nullptr) *reason = why;
    // Both are needed: ran tells that the job took place, saved that it succeeded.
    return ran && saved.load();
}

bool SaveRecoveryStatesToFile(const std::string& path, IWizardPageController* controller, std::string* reason) {
    // Returns before a window appears and leaves reason untouched.
    if (path.empty()) return false;
    StateProgressWindow window(kStrSaveRecoveryStates);
    return velta::scanstate::SaveRecoveryStatesTo(controller, path, window.Callback(), reason);
}

void TellStateSaveFailed(const std::string& reason) {
    CWizardSheet* sheet = CWizardSheet::GetInstance();
    if (sheet == nullptr) return;
    // With no folder off the source for the program's files, the user was told once that no scan state is kept.
    if (reason == velta::scanstate::kNoStateFolderReason && velta::CurrentOwnFilesPlace().state == velta::OwnFilesState::kNowhere)
        return;
    char text[512];
    // The loaded string serves as the format, so each translation must take exactly one string
    // argument. An overlong reason is cut to fit the buffer.
    std::snprintf(text, sizeof text, velta::ui::LoadStr(kStrSaveStatesFailedBecause).c_str(), reason.c_str());
    ShowMessageBox(MB_ERROR_ICON, MB_BUTTON_OK, sheet->MessageBox(), nullptr, text, 0);
}
