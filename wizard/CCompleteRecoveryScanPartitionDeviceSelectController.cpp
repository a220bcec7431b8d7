// Wizard page 5's controller.
#include "wizard/CCompleteRecoveryScanPartitionDeviceSelectController.h"

#include "wizard/CWizardSheet.h"

CCompleteRecoveryScanPartitionDeviceSelectController* CCompleteRecoveryScanPartitionDeviceSelectController::GetInstance() {
    static CCompleteRecoveryScanPartitionDeviceSelectController instance;
    return &instance;
}

void CCompleteRecoveryScanPartitionDeviceSelectController::Activate() {
    if (CWizardSheet* sheet = CWizardSheet::GetInstance()) sheet->ShowPage(5);
}
