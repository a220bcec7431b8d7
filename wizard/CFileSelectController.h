// Wizard page 7's controller: the tree shown, the checks of the target folder and the recovery run.
#pragma once

#include <string>
#include <vector>

#include "wizard/CWizardPageControllerBase.h"
#include "wizard/IFileSelectController.h"

class CFileSelectPage;

class CFileSelectController : public CWizardPageControllerBase<IFileSelectController> {
public:
    static CFileSelectController* GetInstance();

    void SetPage(CFileSelectPage* page) { m_page = page; }

    void Activate() override;
    void GoHome() override { ResetThenHome(); }
    void GoBack() override { ResetThenBack(); }
    void GoNext() override {}
    int GetControllerType() override { return kControllerFileSelect; }
    int GetRecoveryMode() override { return ForwardRecoveryMode(); }
    SelectedDevice GetSelectedDevice() override { return ForwardSelectedDevice(); }

    int GetToRecoverCount() override { return m_toRecover; }
    int GetRecoveredCount() override { return m_recovered; }
    std::string GetOutputFolder(int index) override;
    int GetOutputFolderCount() override { return static_cast<int>(m_outputFolders.size()); }

private:
    CFileSelectController() = default;
    CFileSelectPage* m_page = nullptr;
    int m_toRecover = 0;
    int m_recovered = 0;
    std::vector<std::string> m_outputFolders;
};
