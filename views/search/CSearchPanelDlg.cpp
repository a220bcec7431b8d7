// Panels live as plain child widgets: the window type goes with the new parent, so they move and hide with it.
#include "views/search/CSearchPanelDlg.h"

#include <QPainter>

#include "platform/ui/Seams.h"
#include "views/search/SearchRules.h"

using namespace velta::ui;

CSearchPanelDlg::CSearchPanelDlg(int templateId, bool forwardCommands)
    : CSearchSuperDlg(templateId, nullptr), m_forward(forwardCommands) {}

bool CSearchPanelDlg::CreateIn(DialogBase* owner) {
    m_owner = owner;
    setParent(owner);
    if (!Create()) return false;
    hide();
    return true;
}

bool CSearchPanelDlg::RefuseRange(QWidget* parent, uint64_t min, uint64_t max) {
    StandardMessageBox(parent, RangeMessage(min, max), "", MB_OK | MB_ICONWARNING);
    return false;
}

bool CSearchPanelDlg::OnCommand(int id) {
    if (m_forward) return m_owner != nullptr && m_owner->SendCommand(id);
    // OK and Cancel from a key inside a panel are swallowed; the search dialog's own buttons decide.
    if (id == IDOK || id == IDCANCEL) return true;
    return false;
}

void CSearchPanelDlg::OnEraseBackground(QPainter& painter) { painter.fillRect(rect(), FromColorRef(kPanelColour)); }
