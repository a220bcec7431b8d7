// The wizard page base.
#include "views/diskimage/CInterfaceDialog.h"

#include "res/Dialogs.h"
#include "views/diskimage/DiskImageFramePaint.h"

// Gives wizard pages their shared colour, fixed neighbours and key filtering, with frames creating
// them through CreateAsChild.
CInterfaceDialog::CInterfaceDialog(int templateId, int next, int previous)
    : DialogBase(velta::res::DialogTemplate(templateId), nullptr), m_next(next), m_previous(previous) {
    SetBackgroundColor(kWizardBodyColor);
}

void CInterfaceDialog::CreateAsChild(QWidget* frame, const QRect& place) {
    // The parent is set before Create so the page is built as a child; the geometry comes last, so
    // the given place wins.
    setParent(frame, Qt::Widget);
    Create();
    setGeometry(place);
}

void CInterfaceDialog::SetKeyFilter(bool enterAsSpace, bool swallowEscape) {
    m_enterAsSpace = enterAsSpace;
    m_swallowEscape = swallowEscape;
}

bool CInterfaceDialog::PreTranslateKey(QKeyEvent* event) {
    return FilterWizardKey(event, m_enterAsSpace, m_swallowEscape);
}
