// Wizard page 4's controller: its place in the chain; the mode and the device come from its predecessors.
#pragma once

#include "wizard/CWizardPageControllerBase.h"

class CLostRecoveryPartitionDeviceSelectPage;

class CLostRecoveryPartitionDeviceSelectController : public CWizardPageControllerBase<IWizardPageController> {
public:
    static CLostRecoveryPartitionDeviceSelectController* GetInstance();

    void SetPage(CLostRecoveryPartitionDeviceSelectPage* page) { m_page = page; }

    void Activate() override;
    void GoHome() override { ResetThenHome(); }
    void GoBack() override { ResetThenBack(); }
    void GoNext() override {}
    int GetControllerType() override { return kControllerLostPartitionSelect; }
    int GetRecoveryMode() override { return ForwardRecoveryMode(); }
    SelectedDevice GetSelectedDevice() override { return ForwardSelectedDevice(); }

private:
    CLostRecoveryPartitionDeviceSelectController() = default;
    CLostRecoveryPartitionDeviceSelectPage* m_page = nullptr;
};
