// The mode page's controller: the chosen recovery mode.
#pragma once

#include "wizard/IWizardPageController.h"

class IRecoveryModeSelectController : public IWizardPageController {
public:
    virtual void SetMode(int mode) = 0;
    virtual int GetMode() = 0;
};
