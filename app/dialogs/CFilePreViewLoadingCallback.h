// The preview load's callback: forwards to the CPreviewLoadingDlg it serves; the file name is not shown.
#pragma once

#include "engine/model/EngineCallbacks.h"

class CPreviewLoadingDlg;

class CFilePreViewLoadingCallback final : public IFileRecoverCallback {
public:
    explicit CFilePreViewLoadingCallback(CPreviewLoadingDlg* dialog) : m_dialog(dialog) {}
    ~CFilePreViewLoadingCallback() = default;

    int Begin(int fileCount, uint64_t totalBytes) override;
    // Shows 100% and answers 1 (go on) without pumping.
    int FilesDone(int n) override;
    int BytesDone(uint64_t n) override;
    int BytesUndone(uint32_t n) override;
    int SetCurrentFile(const char* name) override;
    int IsCancelled() override;

private:
    CPreviewLoadingDlg* m_dialog;
};
