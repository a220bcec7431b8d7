// The single-file recovery's callback: forwards to the CRBClickRecoverFileDlg it serves; owns nothing.
#pragma once

#include "engine/model/EngineCallbacks.h"

class CRBClickRecoverFileDlg;

class CRBClickRecoverFileCallback final : public IFileRecoverCallback {
public:
    explicit CRBClickRecoverFileCallback(CRBClickRecoverFileDlg* dialog) : m_dialog(dialog) {}
    ~CRBClickRecoverFileCallback() = default;

    int Begin(int fileCount, uint64_t totalBytes) override;
    // Shows 100% and answers 1 (go on) without pumping.
    int FilesDone(int n) override;
    int BytesDone(uint64_t n) override;
    int BytesUndone(uint32_t n) override;
    int SetCurrentFile(const char* name) override;
    int IsCancelled() override;

private:
    CRBClickRecoverFileDlg* m_dialog;
};
