// Wizard page 6's controller.
#include "wizard/CLostRecoveryScanPartitionDeviceSelectController.h"

#include "wizard/CWizardSheet.h"

CLostRecoveryScanPartitionDeviceSelectController* CLostRecoveryScanPartitionDeviceSelectController::GetInstance() {
    static CLostRecoveryScanPartitionDeviceSelectController instance;
    return &instance;
}

void CLostRecoveryScanPartitionDeviceSelectController::Activate() {
    if (CWizardSheet* sheet = CWizardSheet::GetInstance()) sheet->ShowPage(6);
}
