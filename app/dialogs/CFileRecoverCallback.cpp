// Each operation is one dialog call; -1 once the user cancelled, else 0.
#include "CFileRecoverCallback.h"

#include "app/dialogs/CRecoveringDlg.h"

// Passes each recovery call to the dialog with its arguments unchanged and returns the dialog's
// answer as it is. The dialog pointer is used without a check, so it must be valid for as long as
// calls arrive.
int CFileRecoverCallback::Begin(int fileCount, uint64_t totalBytes) { return m_dialog->Begin(fileCount, totalBytes); }
int CFileRecoverCallback::FilesDone(int n) { return m_dialog->OnFilesDone(n); }
int CFileRecoverCallback::BytesDone(uint64_t n) { return m_dialog->OnBytesDone(n); }
int CFileRecoverCallback::BytesUndone(uint32_t n) { return m_dialog->OnBytesUndone(n); }
int CFileRecoverCallback::SetCurrentFile(const char* name) { return m_dialog->OnCurrentFile(name); }
int CFileRecoverCallback::IsCancelled() { return m_dialog->OnIsCancelled(); }
