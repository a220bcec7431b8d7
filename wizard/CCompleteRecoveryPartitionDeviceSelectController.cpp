// The deep-scan device list: the volumes in collector order, then one whole-disk entry a disk without volumes.
#include "wizard/CCompleteRecoveryPartitionDeviceSelectController.h"

#include "platform/ui/Resources.h"
#include "views/devices/DeviceRowTexts.h"
#include "wizard/CCompleteRecoveryPartitionDeviceSelectPage.h"
#include "wizard/CWizardSheet.h"
#include "wizard/DeviceRefreshNotice.h"
#include "wizard/WizardStrings.h"

CCompleteRecoveryPartitionDeviceSelectController* CCompleteRecoveryPartitionDeviceSelectController::GetInstance() {
    static CCompleteRecoveryPartitionDeviceSelectController instance;
    return &instance;
}

void CCompleteRecoveryPartitionDeviceSelectController::Activate() {
    RefreshDeviceList();
    if (CWizardSheet* sheet = CWizardSheet::GetInstance()) sheet->ShowPage(kPageCompletePartitionSelect);
}

void CCompleteRecoveryPartitionDeviceSelectController::Reset() {
    if (m_page != nullptr) m_page->DeviceView().RemoveAllRows();
    m_currentEntry = nullptr;
    m_chosenEntry = nullptr;
    m_lists.Clear();
}

void CCompleteRecoveryPartitionDeviceSelectController::RefreshDeviceList() {
    Reset();
    {
        DeviceRefreshNotice notice;
        if (!m_lists.Collect()) return;
    }
    m_lists.AddWholeDiskEntries();
    if (m_page == nullptr) return;
    for (DeviceListItem* item : m_lists.volumes) {
        DeviceRowInfo row = VolumeRowInfo(*item);
        if (item->driveLetter == '*') row.iconKind = item->usb ? kDeviceIconUsb : kDeviceIconVolume;
        row.itemData = item;
        m_page->DeviceView().AddDeviceRow(row);
    }
}

void CCompleteRecoveryPartitionDeviceSelectController::GoNext() {
    if (m_page == nullptr) return;
    const int row = m_page->DeviceView().GetSelectedRow();
    m_chosenEntry = row >= 0 ? static_cast<DeviceListItem*>(m_page->DeviceView().GetRowData(row)) : nullptr;
    if (row < 0) {
        ShowMessageBox(MB_INFORMATION_ICON, MB_BUTTON_OK, m_page->MessageBox(), nullptr,
                       velta::ui::LoadStr(kStrSelectPartitionPlease), 0);
        return;
    }
    // The deep scan itself comes with the scan-state glue.
    ShowMessageBox(MB_INFORMATION_ICON, MB_BUTTON_OK, m_page->MessageBox(), nullptr, velta::ui::LoadStr(kStrNotYetAvailable), 0);
}

void CCompleteRecoveryPartitionDeviceSelectController::ShowAdvancedSettings() {
    if (m_page == nullptr) return;
    ShowMessageBox(MB_INFORMATION_ICON, MB_BUTTON_OK, m_page->MessageBox(), nullptr, velta::ui::LoadStr(kStrNotYetAvailable), 0);
}

void CCompleteRecoveryPartitionDeviceSelectController::OpenRawImageFile() { ShowAdvancedSettings(); }

bool CCompleteRecoveryPartitionDeviceSelectController::SelectCurrentDevice() {
    m_currentEntry = nullptr;
    if (m_page == nullptr) return false;
    const int row = m_page->DeviceView().GetSelectedRow();
    if (row >= 0) m_currentEntry = static_cast<DeviceListItem*>(m_page->DeviceView().GetRowData(row));
    return m_currentEntry != nullptr;
}

bool CCompleteRecoveryPartitionDeviceSelectController::IsImageSelected() {
    SelectCurrentDevice();
    return m_currentEntry != nullptr && m_currentEntry->kind == kDeviceEntryImage;
}
