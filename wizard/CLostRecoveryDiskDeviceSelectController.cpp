// The lost-partition disk list: one row a disk, its volumes as the information text.
#include "wizard/CLostRecoveryDiskDeviceSelectController.h"

#include "platform/ui/Resources.h"
#include "storage/device/CDiskDevice.h"
#include "storage/device/DiskInfo.h"
#include "wizard/CLostRecoveryDiskDeviceSelectPage.h"
#include "wizard/CWizardSheet.h"
#include "wizard/DeviceRefreshNotice.h"
#include "wizard/WizardStrings.h"

namespace {
constexpr uint32_t kBusUsb = 7;
}

CLostRecoveryDiskDeviceSelectController* CLostRecoveryDiskDeviceSelectController::GetInstance() {
    static CLostRecoveryDiskDeviceSelectController instance;
    return &instance;
}

void CLostRecoveryDiskDeviceSelectController::Activate() {
    RefreshDeviceList();
    if (CWizardSheet* sheet = CWizardSheet::GetInstance()) sheet->ShowPage(kPageLostDiskSelect);
}

void CLostRecoveryDiskDeviceSelectController::Reset() {
    if (m_page != nullptr) m_page->DeviceView().RemoveAllRows();
    m_lists.Clear();
}

void CLostRecoveryDiskDeviceSelectController::RefreshDeviceList() {
    Reset();
    {
        DeviceRefreshNotice notice;
        if (!m_lists.Collect()) return;
    }
    if (m_page == nullptr) return;
    for (CDiskDevice* disk : m_lists.disks) {
        char description[kDiskDescriptionSize] = {};
        DescribeDisk(disk, description, sizeof description);
        DiskInfo info;
        const bool usb = disk->GetDiskInfo(&info) && info.busType == kBusUsb;
        m_page->DeviceView().AddDeviceRow({usb ? kDeviceIconUsb : kDeviceIconDisk, description, disk->GetTotalSectors(),
                                           ListVolumesOnDisk(m_lists.volumes, disk), disk});
    }
}

void CLostRecoveryDiskDeviceSelectController::GoNext() {
    if (m_page == nullptr) return;
    if (m_page->DeviceView().GetSelectedRow() < 0) {
        ShowMessageBox(MB_INFORMATION_ICON, MB_BUTTON_OK, m_page->MessageBox(), nullptr, velta::ui::LoadStr(kStrSelectDisk), 0);
        return;
    }
    ShowAdvancedSettings();
}

void CLostRecoveryDiskDeviceSelectController::ShowAdvancedSettings() {
    if (m_page == nullptr) return;
    ShowMessageBox(MB_INFORMATION_ICON, MB_BUTTON_OK, m_page->MessageBox(), nullptr, velta::ui::LoadStr(kStrNotYetAvailable), 0);
}

bool CLostRecoveryDiskDeviceSelectController::SelectCurrentDevice() {
    return m_page != nullptr && m_page->DeviceView().GetSelectedRow() >= 0;
}
