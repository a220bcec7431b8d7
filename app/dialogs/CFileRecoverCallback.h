// The tree recovery's callback: forwards every operation to the CRecoveringDlg it serves; owns nothing.
#pragma once

#include "engine/model/EngineCallbacks.h"

class CRecoveringDlg;

class CFileRecoverCallback final : public IFileRecoverCallback {
public:
    explicit CFileRecoverCallback(CRecoveringDlg* dialog) : m_dialog(dialog) {}
    ~CFileRecoverCallback() = default;

    int Begin(int fileCount, uint64_t totalBytes) override;
    int FilesDone(int n) override;
    int BytesDone(uint64_t n) override;
    int BytesUndone(uint32_t n) override;
    int SetCurrentFile(const char* name) override;
    int IsCancelled() override;

private:
    CRecoveringDlg* m_dialog;
};
