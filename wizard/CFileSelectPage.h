// Wizard page 7: the found files, ticked for recovery.
#pragma once

#include "wizard/CWizardPage.h"

class CFileSelectController;

class CFileSelectPage : public CWizardPage {
    Q_OBJECT
public:
    explicit CFileSelectPage(QWidget* parent = nullptr);
    void SetController(CFileSelectController* controller) { m_controller = controller; }
    IWizardPageController* GetController() override;
    int GetHelpTopicId() override { return 23; }

private:
    CFileSelectController* m_controller = nullptr;
};
