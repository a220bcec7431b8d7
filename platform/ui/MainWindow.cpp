// Main-window lock: the frame's non-window children are disabled and its close events refused while held.
#include "MainWindow.h"

#include <QCloseEvent>
#include <QPointer>
#include <vector>

namespace velta::ui {
namespace {

// Keeps one lock depth for the whole program. The first lock disables the main window's direct
// children and installs a filter that eats its Close events; releasing the last undoes both. Weak
// pointers let the window or a child be destroyed meanwhile.
QPointer<QWidget> g_mainWnd;
int g_lockDepth = 0;
std::vector<QPointer<QWidget>> g_disabled;

class CloseRefuser : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Close && g_lockDepth > 0) {
            e->ignore();
            return true;
        }
        return false;
    }
};

QPointer<CloseRefuser> g_refuser;

}  // namespace

void SetMainWnd(QWidget* window) { g_mainWnd = window; }
QWidget* MainWnd() { return g_mainWnd.data(); }

MainWindowLock::MainWindowLock() {
    // A lock taken with no main window set still counts, but disables nothing.
    if (g_lockDepth++ > 0 || g_mainWnd.isNull()) return;
    QWidget* main = g_mainWnd.data();
    g_refuser = new CloseRefuser(main);
    main->installEventFilter(g_refuser.data());
    g_disabled.clear();
    for (QWidget* child : main->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (child->isWindow() || !child->isEnabled()) continue;
        child->setEnabled(false);
        g_disabled.emplace_back(child);
    }
}

MainWindowLock::~MainWindowLock() {
    if (--g_lockDepth > 0) return;
    for (const QPointer<QWidget>& w : g_disabled) {
        if (w) w->setEnabled(true);
    }
    g_disabled.clear();
    // Deleting the filter also uninstalls it. If the window died first, it took its child filter
    // along and this deletes null.
    delete g_refuser.data();
}

bool MainWindowLock::IsLocked() { return g_lockDepth > 0; }

}  // namespace velta::ui
