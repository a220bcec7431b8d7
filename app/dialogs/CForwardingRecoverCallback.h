// The writer's callback of a progress dialog: each operation is one call of the dialog it serves; owns nothing.
// A dialog that shows no file count or name takes the call without that argument.
#pragma once

#include "engine/model/EngineCallbacks.h"

template <class Dialog>
class CForwardingRecoverCallback : public IFileRecoverCallback {
public:
    explicit CForwardingRecoverCallback(Dialog* dialog) : m_dialog(dialog) {}
    ~CForwardingRecoverCallback() = default;

    int Begin(int fileCount, uint64_t totalBytes) override {
        if constexpr (requires { m_dialog->Begin(fileCount, totalBytes); }) return m_dialog->Begin(fileCount, totalBytes);
        else return m_dialog->Begin(totalBytes);
    }
    int FilesDone(int n) override {
        if constexpr (requires { m_dialog->OnFilesDone(n); }) return m_dialog->OnFilesDone(n);
        else return m_dialog->OnFilesDone();
    }
    int BytesDone(uint64_t n) override { return m_dialog->OnBytesDone(n); }
    int BytesUndone(uint32_t n) override { return m_dialog->OnBytesUndone(n); }
    int SetCurrentFile(const char* name) override {
        if constexpr (requires { m_dialog->OnCurrentFile(name); }) return m_dialog->OnCurrentFile(name);
        else return m_dialog->OnCurrentFile();
    }
    int IsCancelled() override { return m_dialog->OnIsCancelled(); }

private:
    Dialog* m_dialog;
};
