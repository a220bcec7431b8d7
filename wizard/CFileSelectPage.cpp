// The file page.
#include "wizard/CFileSelectPage.h"

#include "wizard/CFileSelectController.h"

CFileSelectPage::CFileSelectPage(QWidget* parent) : CWizardPage(parent) {}

IWizardPageController* CFileSelectPage::GetController() { return m_controller; }
