// Each slot is one dialog operation; all answer 0 to go on and -1 once the user cancelled.
#include "CDIRBuildCallback.h"

#include <mutex>

#include "app/dialogs/CBuildDirectoryDlg.h"

namespace {

// Relays a staged job's calls to its dialog and returns the dialog's answers unchanged. The lock
// guards the single stage hook, which is shared by all instances.
std::mutex g_hookLock;
CDIRBuildCallback::StageHook g_stageHook;

}  // namespace

void CDIRBuildCallback::SetStageHookForTests(StageHook hook) {
    std::lock_guard<std::mutex> hold(g_hookLock);
    g_stageHook = std::move(hook);
}

int CDIRBuildCallback::BeginStep(const char* text, int total) {
    StageHook hook;
    {
        std::lock_guard<std::mutex> hold(g_hookLock);
        // Copying lets the hook run with the lock released, so a hook that holds up the job does
        // not block SetStageHookForTests.
        hook = g_stageHook;
    }
    if (hook) hook(text);
    return m_dialog->BeginStep(text, total);
}
int CDIRBuildCallback::Advance(int n) { return m_dialog->Advance(n); }
int CDIRBuildCallback::SetPos(int position) { return m_dialog->SetPos(position); }
int CDIRBuildCallback::EndStep() { return m_dialog->EndStep(); }
int CDIRBuildCallback::IsCancelled() { return m_dialog->Poll(); }
