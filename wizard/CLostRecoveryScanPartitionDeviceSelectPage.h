// Wizard page 6: the candidate partitions found inside a lost partition, over the disk's layout.
#pragma once

#include "wizard/CScanPartitionDeviceSelectPage.h"
#include "wizard/ILostRecoveryScanPartitionDeviceSelectController.h"

// Ties the shared scan-partition page to the lost mode's controller, which it hands out as the
// page controller and asks for the advanced settings when the options are wanted. Until
// SetController is called the pointer is null and ShowOptions does nothing.
class CLostRecoveryScanPartitionDeviceSelectPage : public CScanPartitionDeviceSelectPage {
    Q_OBJECT
public:
    explicit CLostRecoveryScanPartitionDeviceSelectPage(QWidget* parent = nullptr) : CScanPartitionDeviceSelectPage(parent) {}
    void SetController(ILostRecoveryScanPartitionDeviceSelectController* controller) { m_controller = controller; }
    IWizardPageController* GetController() override { return m_controller; }
    int GetHelpTopicId() override { return 51; }

protected:
    void ShowOptions() override {
        if (m_controller != nullptr) m_controller->ShowAdvancedSettings();
    }

private:
    ILostRecoveryScanPartitionDeviceSelectController* m_controller = nullptr;
};
