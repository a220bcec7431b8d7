// Forwarding to the controller of the page the sheet shows.
#include "wizard/CWizardSheetController.h"

#include "app/UiHelpers.h"
#include "wizard/CWizardSheet.h"
#include "wizard/IWizardPageController.h"

// Passes the sheet's Home, Back and Next to the controller of the page shown at that moment,
// looked up afresh on each call, so a null sheet, page or controller turns the command into a
// no-op.
IWizardPageController* CWizardSheetController::Current() const {
    CWizardPage* page = m_sheet != nullptr ? m_sheet->CurrentPage() : nullptr;
    return page != nullptr ? page->GetController() : nullptr;
}

void CWizardSheetController::GoHome() {
    if (IWizardPageController* c = Current()) c->GoHome();
}

void CWizardSheetController::GoBack() {
    if (IWizardPageController* c = Current()) c->GoBack();
}

void CWizardSheetController::GoNext() {
    if (IWizardPageController* c = Current()) c->GoNext();
}

void CWizardSheetController::ShowHelp() {
    CWizardPage* page = m_sheet != nullptr ? m_sheet->CurrentPage() : nullptr;
    // Asks the page itself, not Current(), so help works on a page that has no controller.
    if (page != nullptr) ShowHelpTopic(page->GetHelpTopicId());
}
