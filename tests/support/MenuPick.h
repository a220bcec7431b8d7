// Right-click menus in window tests: what a popup menu offers, the choice of one entry, and the Name/Value rows of
// the properties dialog that the choice opens.
#pragma once

#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/ui/DialogBase.h"

namespace velta::test {

struct MenuPick {
    std::vector<std::string> entries;  // the menu's texts, separators left out
    std::vector<bool> enabled;         // for each entry, whether it can be chosen
    std::string title;                 // the dialog's caption, empty when none opened
    std::vector<std::pair<std::string, std::string>> rows;
};

// Runs open (which pops a menu up and waits in it), chooses entry there as a user does (highlight, Return; an
// entry that is not there closes the menu) and, when a modal dialog follows, reads its report list and closes it,
// or hands the modal window to onModal, which closes it.
inline MenuPick PickFromMenu(const std::function<void()>& open, const std::string& entry,
                             const std::function<void(QWidget*)>& onModal = {}) {
    MenuPick pick;
    bool menuSeen = false;
    QTimer poll;
    poll.setInterval(5);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (!menuSeen) {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (menu == nullptr) return;
            menuSeen = true;
            QAction* wanted = nullptr;
            for (QAction* a : menu->actions()) {
                if (a->isSeparator()) continue;
                pick.entries.push_back(a->text().toStdString());
                pick.enabled.push_back(a->isEnabled());
                if (a->text().toStdString() == entry) wanted = a;
            }
            if (wanted == nullptr) {
                menu->close();
                poll.stop();
                return;
            }
            menu->setActiveAction(wanted);
            // From the menu's own loop: the dialog the choice opens runs its loop there, and this timer, which
            // does not fire inside its own handler, reaches the dialog.
            QMetaObject::invokeMethod(menu, [menu] { QTest::keyClick(menu, Qt::Key_Return); }, Qt::QueuedConnection);
            return;
        }
        if (onModal) {
            QWidget* modal = QApplication::activeModalWidget();
            if (modal == nullptr || !modal->isVisible()) return;
            poll.stop();
            onModal(modal);
            return;
        }
        auto* dialog = qobject_cast<velta::ui::DialogBase*>(QApplication::activeModalWidget());
        if (dialog == nullptr || !dialog->isVisible()) return;
        poll.stop();
        pick.title = dialog->windowTitle().toStdString();
        if (auto* list = dialog->findChild<QTreeWidget*>()) {
            for (int i = 0; i < list->topLevelItemCount(); ++i) {
                pick.rows.emplace_back(list->topLevelItem(i)->text(0).toStdString(), list->topLevelItem(i)->text(1).toStdString());
            }
        }
        dialog->EndDialog(1);
    });
    poll.start();
    open();
    // A menu that never opened, or a choice that opened nothing, must not leave the timer to a later test.
    QTest::qWait(20);
    poll.stop();
    return pick;
}

// A right click as the window system delivers it to an item view: the press and release, then the context-menu
// event (which a test's mouse events alone do not bring).
inline void RightClickForMenu(QWidget* viewport, const QPoint& at) {
    QTest::mouseClick(viewport, Qt::RightButton, {}, at);
    QContextMenuEvent menu(QContextMenuEvent::Mouse, at, viewport->mapToGlobal(at));
    QApplication::sendEvent(viewport, &menu);
}

inline std::string RowValue(const MenuPick& pick, const std::string& name) {
    for (const auto& [n, v] : pick.rows) {
        if (n == name) return v;
    }
    return "<no row " + name + ">";
}

}  // namespace velta::test
