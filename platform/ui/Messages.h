// Numbered messages with two parameters and a result, sent on the user-interface thread or posted across threads.
#pragma once

#include <QEvent>
#include <QObject>
#include <cstdint>

namespace velta::ui {

class MsgEvent : public QEvent {
public:
    static const QEvent::Type kType;
    MsgEvent(unsigned msg, uintptr_t wParam, intptr_t lParam) : QEvent(kType), msg(msg), wParam(wParam), lParam(lParam) {}
    unsigned msg;
    uintptr_t wParam;
    intptr_t lParam;
    intptr_t result = 0;
};

// What a window implements to receive messages; DialogBase routes MsgEvent to it.
class IMessageHandler {
public:
    virtual ~IMessageHandler() = default;
    virtual intptr_t OnMessage(unsigned msg, uintptr_t wParam, intptr_t lParam) = 0;
};

// Delivers the message and returns the handler's result. On the target's own thread it is a direct call; from
// another thread it blocks until the target's thread has handled it, so a worker must never send to a thread that
// may be waiting for it without dispatching (progress goes through PostMsg or CoalescedUpdate). 0 for a null target.
intptr_t SendMsg(QObject* target, unsigned msg, uintptr_t wParam = 0, intptr_t lParam = 0);

// Queues the message for the target's thread and returns at once; safe from any thread.
void PostMsg(QObject* target, unsigned msg, uintptr_t wParam = 0, intptr_t lParam = 0);

// For a widget's event(): handles a MsgEvent through the handler and returns true, else false.
bool DispatchMsg(QEvent* event, IMessageHandler& handler);

}  // namespace velta::ui
