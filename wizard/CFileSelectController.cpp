// The file page's controller.
#include "wizard/CFileSelectController.h"

#include "wizard/CWizardSheet.h"

CFileSelectController* CFileSelectController::GetInstance() {
    static CFileSelectController instance;
    return &instance;
}

void CFileSelectController::Activate() {
    if (CWizardSheet* sheet = CWizardSheet::GetInstance()) sheet->ShowPage(kPageFileSelect);
}

std::string CFileSelectController::GetOutputFolder(int index) {
    if (index < 0 || index >= GetOutputFolderCount()) return {};
    return m_outputFolders[static_cast<size_t>(index)];
}
