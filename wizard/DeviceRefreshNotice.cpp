// The waiting box of a device refresh.
#include "wizard/DeviceRefreshNotice.h"

#include "platform/ui/Resources.h"
#include "platform/ui/UiThread.h"
#include "wizard/WizardStrings.h"

// Keeps a waiting box up for the object's lifetime, pumping messages once so the box can paint
// before the caller's work starts.
DeviceRefreshNotice::DeviceRefreshNotice() {
    m_wait.m_text = velta::ui::LoadStr(kStrScanningSystem);
    m_wait.Create();
    velta::ui::PumpMessages();
}

// Runs before the members are destroyed, so the box closes while m_lock is still held.
DeviceRefreshNotice::~DeviceRefreshNotice() { m_wait.DestroyWindow(); }
