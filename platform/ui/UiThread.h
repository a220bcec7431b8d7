// The user-interface thread's waits: message pumps, the wait for a worker, and coalesced updates from workers.
#pragma once

#include <QObject>
#include <QPointer>
#include <atomic>
#include <functional>

namespace velta::ui {

class DialogBase;

// True on the thread that runs the application's event loop.
bool IsUiThread();

// Dispatches every pending event of the user-interface thread; Enter and Escape are dropped meanwhile, so they
// never end a progress dialog. On any other thread there is nothing to pump and it returns at once. Returns 0.
int PumpMessages();
// The same for one dialog's loop: its own key filter sees every key first. Nothing on other threads.
void PumpDialogMessages(DialogBase* dialog);

// Runs job on a std::thread while the user-interface thread waits in a local event loop (timers fire, buttons work,
// Enter and Escape are dropped), and returns once the job has finished and its thread is joined. Called off the
// user-interface thread it just runs the job.
void WaitForWorker(const std::function<void()>& job);

// A worker asks for a refresh any number of times; at most one runs queued on the target's thread at a time, and
// it reads whatever the worker stored last. Safe from any thread. Owned by the target, which joins its workers
// before it goes; a refresh still queued then is dropped with the target.
class CoalescedUpdate {
public:
    CoalescedUpdate(QObject* target, std::function<void()> refresh) : m_target(target), m_refresh(std::move(refresh)) {}
    void Request();
    bool Pending() const { return m_pending.load(); }

private:
    QPointer<QObject> m_target;
    std::function<void()> m_refresh;
    std::atomic<bool> m_pending{false};
};

}  // namespace velta::ui
