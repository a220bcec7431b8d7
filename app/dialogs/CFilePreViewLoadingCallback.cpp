// Each operation is one dialog call; names are ignored, the box shows a fixed status line.
#include "CFilePreViewLoadingCallback.h"

#include "app/dialogs/CPreviewLoadingDlg.h"

int CFilePreViewLoadingCallback::Begin(int, uint64_t totalBytes) { return m_dialog->Begin(totalBytes); }
int CFilePreViewLoadingCallback::FilesDone(int) { return m_dialog->OnFilesDone(); }
int CFilePreViewLoadingCallback::BytesDone(uint64_t n) { return m_dialog->OnBytesDone(n); }
int CFilePreViewLoadingCallback::BytesUndone(uint32_t n) { return m_dialog->OnBytesUndone(n); }
int CFilePreViewLoadingCallback::SetCurrentFile(const char*) { return m_dialog->OnCurrentFile(); }
int CFilePreViewLoadingCallback::IsCancelled() { return m_dialog->OnIsCancelled(); }
