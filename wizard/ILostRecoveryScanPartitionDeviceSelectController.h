// The lost-scan partition page's controller: the page steps plus the advanced settings.
#pragma once

#include "wizard/IWizardPageController.h"

class ILostRecoveryScanPartitionDeviceSelectController : public IWizardPageController {
public:
    virtual void ShowAdvancedSettings() = 0;
};
