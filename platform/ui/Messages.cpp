// Private messages over Qt events: a direct send on the same thread, a blocking queued call across threads.
#include "Messages.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>
#include <QThread>

namespace velta::ui {

// Carries numbered messages inside one registered Qt event type. SendMsg keeps the event on the
// stack and reads the result back from it, while PostMsg queues one on the heap; on the receiving
// side DispatchMsg unpacks either and stores the handler's answer.
const QEvent::Type MsgEvent::kType = static_cast<QEvent::Type>(QEvent::registerEventType());

intptr_t SendMsg(QObject* target, unsigned msg, uintptr_t wParam, intptr_t lParam) {
    if (target == nullptr) return 0;
    if (target->thread() == QThread::currentThread()) {
        MsgEvent event(msg, wParam, lParam);
        QCoreApplication::sendEvent(target, &event);
        return event.result;
    }
    intptr_t result = 0;
    QPointer<QObject> guard(target);
    // Capturing result by reference works because the blocking call keeps this stack frame alive
    // until the lambda has run.
    QMetaObject::invokeMethod(
        target,
        [&result, guard, msg, wParam, lParam] {
            if (!guard) return;
            MsgEvent event(msg, wParam, lParam);
            QCoreApplication::sendEvent(guard.data(), &event);
            result = event.result;
        },
        Qt::BlockingQueuedConnection);
    return result;
}

void PostMsg(QObject* target, unsigned msg, uintptr_t wParam, intptr_t lParam) {
    if (target == nullptr) return;
    // Qt's queue owns the event and deletes it after delivery, so the handler's result is dropped.
    QCoreApplication::postEvent(target, new MsgEvent(msg, wParam, lParam));
}

bool DispatchMsg(QEvent* event, IMessageHandler& handler) {
    if (event->type() != MsgEvent::kType) return false;
    auto* m = static_cast<MsgEvent*>(event);
    m->result = handler.OnMessage(m->msg, m->wParam, m->lParam);
    return true;
}

}  // namespace velta::ui
