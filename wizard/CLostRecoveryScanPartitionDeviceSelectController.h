// Wizard page 6's controller: its place in the chain; the mode and the device come from its predecessors.
#pragma once

#include "wizard/CWizardPageControllerBase.h"
#include "wizard/ILostRecoveryScanPartitionDeviceSelectController.h"

class CLostRecoveryScanPartitionDeviceSelectPage;

class CLostRecoveryScanPartitionDeviceSelectController : public CWizardPageControllerBase<ILostRecoveryScanPartitionDeviceSelectController> {
public:
    static CLostRecoveryScanPartitionDeviceSelectController* GetInstance();

    void SetPage(CLostRecoveryScanPartitionDeviceSelectPage* page) { m_page = page; }

    void Activate() override;
    void GoHome() override { ResetThenHome(); }
    void GoBack() override { ResetThenBack(); }
    void GoNext() override {}
    int GetControllerType() override { return kControllerLostScanPartitionSelect; }
    int GetRecoveryMode() override { return ForwardRecoveryMode(); }
    SelectedDevice GetSelectedDevice() override { return ForwardSelectedDevice(); }
    void ShowAdvancedSettings() override {}

private:
    CLostRecoveryScanPartitionDeviceSelectController() = default;
    CLostRecoveryScanPartitionDeviceSelectPage* m_page = nullptr;
};
