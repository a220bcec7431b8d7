// The mode page's controller: the head of every chain; Next logs the mode and activates that mode's device page.
#pragma once

#include "wizard/CWizardPageControllerBase.h"
#include "wizard/IRecoveryModeSelectController.h"

class CRecoveryModeSelectPage;

class CRecoveryModeSelectController : public CWizardPageControllerBase<IRecoveryModeSelectController> {
public:
    static CRecoveryModeSelectController* GetInstance();

    void SetPage(CRecoveryModeSelectPage* page) { m_page = page; }
    CRecoveryModeSelectPage* Page() const { return m_page; }

    void Activate() override;
    void GoHome() override { Activate(); }
    void GoBack() override {}
    void GoNext() override;
    void SetMode(int mode) override { m_mode = mode; }
    int GetMode() override { return m_mode; }

private:
    CRecoveryModeSelectController() = default;
    CRecoveryModeSelectPage* m_page = nullptr;
    int m_mode = kModeDelete;
};
