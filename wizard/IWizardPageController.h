// What every wizard page's controller answers: the page steps, the predecessor chain and its part of a scan state.
#pragma once

#include "wizard/WizardCodes.h"

class IRSData;
class IDIRBuildCallback;

class IWizardPageController {
public:
    virtual ~IWizardPageController() = default;
    virtual void Activate() = 0;
    virtual void GoHome() = 0;
    virtual void GoBack() = 0;
    virtual void GoNext() = 0;
    virtual void SetPrevious(IWizardPageController* previous) = 0;
    virtual IWizardPageController* GetPrevious() = 0;
    virtual bool LoadState(IRSData* /*file*/, IDIRBuildCallback* /*progress*/) { return false; }
    virtual bool SaveState(IRSData* /*file*/, IDIRBuildCallback* /*progress*/) { return false; }
    virtual int GetControllerType() { return kControllerOther; }
    virtual int GetRecoveryMode() { return kModeNone; }
    virtual SelectedDevice GetSelectedDevice() { return {}; }
    virtual void Reset() {}
};
