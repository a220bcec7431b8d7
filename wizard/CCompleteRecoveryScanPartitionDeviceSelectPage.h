// Wizard page 5: the candidate partitions of a deep scan in the grid, the scanned device in the layout band.
#pragma once

#include "wizard/CScanPartitionDeviceSelectPage.h"
#include "wizard/ICompleteRecoveryScanPartitionDeviceSelectController.h"

class CCompleteRecoveryScanPartitionDeviceSelectPage : public CScanPartitionDeviceSelectPage {
    Q_OBJECT
public:
    explicit CCompleteRecoveryScanPartitionDeviceSelectPage(QWidget* parent = nullptr)
        : CScanPartitionDeviceSelectPage(parent) {}
    void SetController(ICompleteRecoveryScanPartitionDeviceSelectController* controller) { m_controller = controller; }
    IWizardPageController* GetController() override { return m_controller; }
    int GetHelpTopicId() override { return 50; }

protected:
    void ShowOptions() override {
        if (m_controller != nullptr) m_controller->ShowAdvancedSettings();
    }

private:
    ICompleteRecoveryScanPartitionDeviceSelectController* m_controller = nullptr;
};
