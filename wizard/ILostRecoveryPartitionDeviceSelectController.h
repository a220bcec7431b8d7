// The lost-partition page's controller: the page steps, the Full Scan flag, the settings and the tree build.
#pragma once

#include "wizard/IWizardPageController.h"

class ILostRecoveryPartitionDeviceSelectController : public IWizardPageController {
public:
    virtual void SetFullScan(bool on) = 0;
    virtual void ShowAdvancedSettings() = 0;
    virtual void BuildTreeOnSelectedPartition() = 0;
};
