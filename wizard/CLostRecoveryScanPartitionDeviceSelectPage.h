// Wizard page 6: the candidate partitions found inside a lost partition. Its lists come with the partition pages; until then it shows the page background.
#pragma once

#include "wizard/CWizardPage.h"

class CLostRecoveryScanPartitionDeviceSelectPage : public CWizardPage {
    Q_OBJECT
public:
    explicit CLostRecoveryScanPartitionDeviceSelectPage(QWidget* parent = nullptr) : CWizardPage(parent) {}
    void SetController(IWizardPageController* controller) { m_controller = controller; }
    IWizardPageController* GetController() override { return m_controller; }
    int GetHelpTopicId() override { return 51; }

private:
    IWizardPageController* m_controller = nullptr;
};
