// The staged jobs' callback: forwards every slot to the CBuildDirectoryDlg it serves; owns nothing.
#pragma once

#include "engine/model/EngineCallbacks.h"

class CBuildDirectoryDlg;

class CDIRBuildCallback : public IDIRBuildCallback {
public:
    explicit CDIRBuildCallback(CBuildDirectoryDlg* dialog) : m_dialog(dialog) {}

    int BeginStep(const char* text, int total) override;
    int Advance(int n) override;
    int SetPos(int position) override;
    int EndStep() override;
    int IsCancelled() override;

private:
    CBuildDirectoryDlg* m_dialog;
};
