// What the wizard sheet's Home, Back and Next go through: the current page's controller.
#pragma once

class IWizardSheetController {
public:
    virtual ~IWizardSheetController() = default;
    virtual void GoHome() = 0;
    virtual void GoBack() = 0;
    virtual void GoNext() = 0;
    virtual void ShowHelp() = 0;
};
