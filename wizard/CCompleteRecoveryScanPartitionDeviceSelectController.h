// Wizard page 5's controller: its place in the chain; the mode and the device come from its predecessors.
#pragma once

#include "wizard/CWizardPageControllerBase.h"

class CCompleteRecoveryScanPartitionDeviceSelectPage;

class CCompleteRecoveryScanPartitionDeviceSelectController : public CWizardPageControllerBase<IWizardPageController> {
public:
    static CCompleteRecoveryScanPartitionDeviceSelectController* GetInstance();

    void SetPage(CCompleteRecoveryScanPartitionDeviceSelectPage* page) { m_page = page; }

    void Activate() override;
    void GoHome() override { ResetThenHome(); }
    void GoBack() override { ResetThenBack(); }
    void GoNext() override {}
    int GetControllerType() override { return kControllerCompleteScanPartitionSelect; }
    int GetRecoveryMode() override { return ForwardRecoveryMode(); }
    SelectedDevice GetSelectedDevice() override { return ForwardSelectedDevice(); }

private:
    CCompleteRecoveryScanPartitionDeviceSelectController() = default;
    CCompleteRecoveryScanPartitionDeviceSelectPage* m_page = nullptr;
};
