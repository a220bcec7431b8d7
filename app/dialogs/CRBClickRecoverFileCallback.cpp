// Each operation is one dialog call.
#include "CRBClickRecoverFileCallback.h"

#include "app/dialogs/CRBClickRecoverFileDlg.h"

// Passes the writer's reports to the dialog and returns its answers unchanged, which is how a
// cancel reaches the writer; the file counts are dropped, because the box deals with a single
// file.
int CRBClickRecoverFileCallback::Begin(int, uint64_t totalBytes) { return m_dialog->Begin(totalBytes); }
int CRBClickRecoverFileCallback::FilesDone(int) { return m_dialog->OnFilesDone(); }
int CRBClickRecoverFileCallback::BytesDone(uint64_t n) { return m_dialog->OnBytesDone(n); }
int CRBClickRecoverFileCallback::BytesUndone(uint32_t n) { return m_dialog->OnBytesUndone(n); }
int CRBClickRecoverFileCallback::SetCurrentFile(const char* name) { return m_dialog->OnCurrentFile(name); }
int CRBClickRecoverFileCallback::IsCancelled() { return m_dialog->OnIsCancelled(); }
