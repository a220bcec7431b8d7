// The part every controller shares: its predecessor, and the forwarding of the chain's questions along it.
#pragma once

#include "wizard/IWizardPageController.h"

template <class Interface>
class CWizardPageControllerBase : public Interface {
public:
    void SetPrevious(IWizardPageController* previous) override { m_previous = previous; }
    IWizardPageController* GetPrevious() override { return m_previous; }

protected:
    // Later controllers answer with the controller that owns the answer, found by walking back along the chain. A
    // chain that loops on itself is cut after kMaxChain steps and answers the defaults.
    int ForwardRecoveryMode() {
        if (m_previous == nullptr || ChainDepth() >= kMaxChain) return kModeNone;
        ++ChainDepth();
        const int mode = m_previous->GetRecoveryMode();
        --ChainDepth();
        return mode;
    }
    SelectedDevice ForwardSelectedDevice() {
        if (m_previous == nullptr || ChainDepth() >= kMaxChain) return {};
        ++ChainDepth();
        const SelectedDevice device = m_previous->GetSelectedDevice();
        --ChainDepth();
        return device;
    }
    // Home: this controller's results go, then the predecessor's, back to the mode controller.
    void ResetThenHome() {
        this->Reset();
        if (m_previous != nullptr) m_previous->GoHome();
    }
    void ResetThenBack() {
        this->Reset();
        if (m_previous != nullptr) m_previous->Activate();
    }

private:
    static constexpr int kMaxChain = 16;
    static int& ChainDepth() {
        static thread_local int depth = 0;
        return depth;
    }
    IWizardPageController* m_previous = nullptr;
};
