// Wizard page 5: the candidate partitions of a deep scan. Its lists come with the partition pages; until then it shows the page background.
#pragma once

#include "wizard/CWizardPage.h"

class CCompleteRecoveryScanPartitionDeviceSelectPage : public CWizardPage {
    Q_OBJECT
public:
    explicit CCompleteRecoveryScanPartitionDeviceSelectPage(QWidget* parent = nullptr) : CWizardPage(parent) {}
    void SetController(IWizardPageController* controller) { m_controller = controller; }
    IWizardPageController* GetController() override { return m_controller; }
    int GetHelpTopicId() override { return 50; }

private:
    IWizardPageController* m_controller = nullptr;
};
