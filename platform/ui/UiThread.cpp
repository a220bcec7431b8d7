// Pumps and waits of the user-interface thread, never a busy spin: the wait is a local event loop.
#include "UiThread.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QKeyEvent>
#include <QThread>
#include <thread>

#include "platform/ui/DialogBase.h"

namespace velta::ui {
namespace {

// Installed on the application while the user-interface thread waits for a job.
class EnterEscapeFilter : public QObject {
public:
    EnterEscapeFilter() { QCoreApplication::instance()->installEventFilter(this); }
    ~EnterEscapeFilter() override { QCoreApplication::instance()->removeEventFilter(this); }

protected:
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() != QEvent::KeyPress && e->type() != QEvent::KeyRelease && e->type() != QEvent::ShortcutOverride) return false;
        const int key = static_cast<QKeyEvent*>(e)->key();
        return key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape;
    }
};

}  // namespace

bool IsUiThread() {
    QCoreApplication* app = QCoreApplication::instance();
    return app != nullptr && QThread::currentThread() == app->thread();
}

int PumpMessages() {
    if (!IsUiThread()) return 0;
    EnterEscapeFilter filter;
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    return 0;
}

void PumpDialogMessages(DialogBase*) {
    if (!IsUiThread()) return;
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void WaitForWorker(const std::function<void()>& job) {
    if (!IsUiThread()) {
        job();
        return;
    }
    QEventLoop loop;
    EnterEscapeFilter filter;
    std::atomic<bool> done{false};
    std::thread worker([&] {
        job();
        done.store(true);
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    // The quit is queued, so it is seen even when the job ends before the loop starts.
    while (!done.load()) loop.exec();
    worker.join();
}

void CoalescedUpdate::Request() {
    if (m_pending.exchange(true)) return;
    QObject* target = m_target.data();
    if (target == nullptr) {
        m_pending.store(false);
        return;
    }
    QMetaObject::invokeMethod(
        target,
        [this] {
            m_pending.store(false);
            if (m_refresh) m_refresh();
        },
        Qt::QueuedConnection);
}

}  // namespace velta::ui
