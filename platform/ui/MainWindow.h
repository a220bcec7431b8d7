// The application's main window and the lock that disables it around a long job.
#pragma once

#include <QWidget>

namespace velta::ui {

void SetMainWnd(QWidget* window);
QWidget* MainWnd();

// While one lock or more are held, the main window's own contents are disabled and it refuses to close; windows
// shown over it (dialogs parented to it) stay enabled, which a plain setEnabled(false) on the frame would not allow.
// What was disabled before the lock stays disabled after it. User-interface thread only.
class MainWindowLock {
public:
    MainWindowLock();
    ~MainWindowLock();
    MainWindowLock(const MainWindowLock&) = delete;
    MainWindowLock& operator=(const MainWindowLock&) = delete;
    static bool IsLocked();
};

}  // namespace velta::ui
