// "Please wait, scanning system..." over a locked main window while a device list is collected.
#pragma once

#include "app/dialogs/CWaitingDlg.h"
#include "platform/ui/MainWindow.h"

class DeviceRefreshNotice {
public:
    DeviceRefreshNotice();
    ~DeviceRefreshNotice();
    DeviceRefreshNotice(const DeviceRefreshNotice&) = delete;
    DeviceRefreshNotice& operator=(const DeviceRefreshNotice&) = delete;

private:
    velta::ui::MainWindowLock m_lock;
    CWaitingDlg m_wait;
};
