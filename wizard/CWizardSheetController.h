// The sheet's Home, Back and Next, and help, handed to the current page's controller.
#pragma once

#include "wizard/IWizardSheetController.h"

class CWizardSheet;

class CWizardSheetController : public IWizardSheetController {
public:
    explicit CWizardSheetController(CWizardSheet* sheet) : m_sheet(sheet) {}
    void GoHome() override;
    void GoBack() override;
    void GoNext() override;
    void ShowHelp() override;

private:
    class IWizardPageController* Current() const;
    CWizardSheet* m_sheet;
};
