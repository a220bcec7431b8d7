// Wizard page 4's controller.
#include "wizard/CLostRecoveryPartitionDeviceSelectController.h"

#include "wizard/CWizardSheet.h"

CLostRecoveryPartitionDeviceSelectController* CLostRecoveryPartitionDeviceSelectController::GetInstance() {
    static CLostRecoveryPartitionDeviceSelectController instance;
    return &instance;
}

void CLostRecoveryPartitionDeviceSelectController::Activate() {
    if (CWizardSheet* sheet = CWizardSheet::GetInstance()) sheet->ShowPage(4);
}
