// The child view: focus holder of the frame's client area and the F1 handler of the main window.
#include "CChildView.h"

#include <QShortcut>

#include "app/ProductInfo.h"
#include "platform/ui/DialogBase.h"

CChildView::CChildView(QWidget* parent) : QWidget(parent) {
    velta::ui::SetDlgCtrlID(this, kId);
    setFocusPolicy(Qt::StrongFocus);
    auto* help = new QShortcut(QKeySequence(Qt::Key_F1), this);
    help->setContext(Qt::WidgetWithChildrenShortcut);
    connect(help, &QShortcut::activated, this, &CChildView::OnHelp);
}

bool CChildView::OnCommand(int) { return false; }

void CChildView::OnHelp() { OpenProductWebPage(); }
