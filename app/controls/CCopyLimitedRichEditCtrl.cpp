// Keys reach the viewer only without Ctrl and Shift (no copy, select-all or keyboard selection), mouse presses
// never, and there is no context menu with its Copy item.
#include "CCopyLimitedRichEditCtrl.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>

CCopyLimitedRichEditCtrl::CCopyLimitedRichEditCtrl(QWidget* parent) : QTextBrowser(parent) {
    setReadOnly(true);
    setTextInteractionFlags(Qt::NoTextInteraction);
    setOpenLinks(false);
    setContextMenuPolicy(Qt::NoContextMenu);
    viewport()->setContextMenuPolicy(Qt::NoContextMenu);
}

bool CCopyLimitedRichEditCtrl::Blocked(const QKeyEvent* e) {
    // The event's own modifiers and the keyboard's present state, as an asynchronous key check would see it.
    const Qt::KeyboardModifiers held = e->modifiers() | QGuiApplication::queryKeyboardModifiers();
    return (held & (Qt::ControlModifier | Qt::ShiftModifier)) != 0;
}

void CCopyLimitedRichEditCtrl::keyPressEvent(QKeyEvent* e) {
    if (Blocked(e)) {
        e->accept();
        return;
    }
    QTextBrowser::keyPressEvent(e);
}

void CCopyLimitedRichEditCtrl::keyReleaseEvent(QKeyEvent* e) {
    if (Blocked(e)) {
        e->accept();
        return;
    }
    QTextBrowser::keyReleaseEvent(e);
}

void CCopyLimitedRichEditCtrl::mousePressEvent(QMouseEvent* e) { e->accept(); }

void CCopyLimitedRichEditCtrl::mouseDoubleClickEvent(QMouseEvent* e) { e->accept(); }
