// The common dialog base: background RGB(236, 233, 216) and the owner of a dialog made without a parent.
#include "CSearchSuperDlg.h"

#include <QGuiApplication>
#include <QScreen>

#include "platform/ui/MainWindow.h"
#include "res/Dialogs.h"

using namespace velta::ui;

// Lends the main window as parent to a parentless dialog for the length of DoModal, and centres
// dialogs over a visible owner or, failing that, the primary screen. The owner is never the dialog
// itself.
CSearchSuperDlg::CSearchSuperDlg() : CSearchSuperDlg(kDefaultTemplate, nullptr) {}

CSearchSuperDlg::CSearchSuperDlg(int templateId, QWidget* parent) : DialogBase(velta::res::DialogTemplate(templateId), parent) {
    SetBackgroundColor(RGB(236, 233, 216));
}

int CSearchSuperDlg::DoModal() {
    QWidget* owner = MainWnd();
    const bool adopt = parentWidget() == nullptr && owner != nullptr && owner != this && owner->isVisible();
    // The flags are passed on because setParent without them clears the window flags, and the
    // dialog would become an embedded child. The same holds when the parent is removed.
    if (adopt) setParent(owner, windowFlags());
    const int result = DialogBase::DoModal();
    if (adopt) setParent(nullptr, windowFlags());
    return result;
}

void CSearchSuperDlg::CentreOverOwner() {
    QWidget* owner = parentWidget() != nullptr ? parentWidget()->window() : MainWnd();
    QRect area;
    if (owner != nullptr && owner != this && owner->isVisible()) area = owner->frameGeometry();
    else if (QScreen* screen = QGuiApplication::primaryScreen()) area = screen->availableGeometry();
    if (!area.isValid()) return;
    move(area.center() - QPoint(width() / 2, height() / 2));
}
