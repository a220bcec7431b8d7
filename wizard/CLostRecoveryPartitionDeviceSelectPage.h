// Wizard page 4: the lost partitions found on the chosen disk. Its lists come with the partition pages; until then it shows the page background.
#pragma once

#include "wizard/CWizardPage.h"

class CLostRecoveryPartitionDeviceSelectPage : public CWizardPage {
    Q_OBJECT
public:
    explicit CLostRecoveryPartitionDeviceSelectPage(QWidget* parent = nullptr) : CWizardPage(parent) {}
    void SetController(IWizardPageController* controller) { m_controller = controller; }
    IWizardPageController* GetController() override { return m_controller; }
    int GetHelpTopicId() override { return 51; }

private:
    IWizardPageController* m_controller = nullptr;
};
