// The staged jobs' callback: forwards every slot to the CBuildDirectoryDlg it serves; owns nothing.
#pragma once

#include <functional>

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

    // Tests hold a job at a known step: the hook runs on the job's thread as each stage begins, before the window
    // hears of it; an empty function removes it.
    using StageHook = std::function<void(const char* text)>;
    static void SetStageHookForTests(StageHook hook);

private:
    CBuildDirectoryDlg* m_dialog;
};
