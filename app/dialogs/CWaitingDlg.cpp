// The wait box: its text, the wait cursor while it is up, centred.
#include "CWaitingDlg.h"

#include <QApplication>

// Ties the wait cursor to the life of the box: OnInitDialog pushes it and DestroyWindow pops it.
// Qt stacks override cursors, so m_waitCursor keeps the calls paired when either method runs
// twice.
CWaitingDlg::CWaitingDlg() : CSearchSuperDlg(kTemplate, nullptr), m_text("Please wait, scanning system...") {}

CWaitingDlg::~CWaitingDlg() { DestroyWindow(); }

bool CWaitingDlg::OnInitDialog() {
    if (!m_waitCursor) QApplication::setOverrideCursor(Qt::WaitCursor);
    m_waitCursor = true;
    CSearchSuperDlg::OnInitDialog();
    CentreOverOwner();
    return true;
}

void CWaitingDlg::DoDataExchange(velta::ui::DataExchange& dx) { dx.Text(kText, m_text); }

void CWaitingDlg::DestroyWindow() {
    CSearchSuperDlg::DestroyWindow();
    if (m_waitCursor) QApplication::restoreOverrideCursor();
    m_waitCursor = false;
}
