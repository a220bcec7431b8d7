// The file page's controller: the counts and output folders of the last recovery.
#pragma once

#include <string>

#include "wizard/IWizardPageController.h"

class IFileSelectController : public IWizardPageController {
public:
    virtual int GetToRecoverCount() = 0;
    virtual int GetRecoveredCount() = 0;
    virtual std::string GetOutputFolder(int index) = 0;
    virtual int GetOutputFolderCount() = 0;
};
