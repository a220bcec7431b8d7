// The mode controller: the mode's log line, then the device controller of that mode behind this one.
#include "wizard/CRecoveryModeSelectController.h"

#include "platform/ProgramFolder.h"
#include "wizard/CCompleteRecoveryPartitionDeviceSelectController.h"
#include "wizard/CDeleteRecoveryPartitionDeviceSelectController.h"
#include "wizard/CLostRecoveryDiskDeviceSelectController.h"
#include "wizard/CWizardSheet.h"
#include "wizard/RecoveryLog.h"

CRecoveryModeSelectController* CRecoveryModeSelectController::GetInstance() {
    static CRecoveryModeSelectController instance;
    return &instance;
}

void CRecoveryModeSelectController::Activate() {
    if (CWizardSheet* sheet = CWizardSheet::GetInstance()) sheet->ShowPage(kPageModeSelect);
}

void CRecoveryModeSelectController::GoNext() {
    IWizardPageController* next = nullptr;
    switch (m_mode) {
    case kModeDelete: next = CDeleteRecoveryPartitionDeviceSelectController::GetInstance(); break;
    case kModeComplete: next = CCompleteRecoveryPartitionDeviceSelectController::GetInstance(); break;
    case kModeLost: next = CLostRecoveryDiskDeviceSelectController::GetInstance(); break;
    default: return;
    }
    // A new job: nothing of the program's own is written until its source is known.
    velta::HoldOwnFilesForNewSource();
    LogRecoveryMode(m_mode);
    next->SetPrevious(this);
    next->Activate();
}
