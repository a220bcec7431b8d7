// Each slot is one dialog operation; all answer 0 to go on and -1 once the user cancelled.
#include "CDIRBuildCallback.h"

#include "app/dialogs/CBuildDirectoryDlg.h"

int CDIRBuildCallback::BeginStep(const char* text, int total) { return m_dialog->BeginStep(text, total); }
int CDIRBuildCallback::Advance(int n) { return m_dialog->Advance(n); }
int CDIRBuildCallback::SetPos(int position) { return m_dialog->SetPos(position); }
int CDIRBuildCallback::EndStep() { return m_dialog->EndStep(); }
int CDIRBuildCallback::IsCancelled() { return m_dialog->Poll(); }
