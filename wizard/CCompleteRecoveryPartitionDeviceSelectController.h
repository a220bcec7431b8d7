// Wizard page 2's controller: every volume and the disks without one, for a deep scan.
#pragma once

#include "wizard/CDeviceListHolder.h"
#include "wizard/CWizardPageControllerBase.h"
#include "wizard/ICompleteRecoveryPartitionDeviceSelectController.h"

class CCompleteRecoveryPartitionDeviceSelectPage;

class CCompleteRecoveryPartitionDeviceSelectController
    : public CWizardPageControllerBase<ICompleteRecoveryPartitionDeviceSelectController> {
public:
    static CCompleteRecoveryPartitionDeviceSelectController* GetInstance();
    ~CCompleteRecoveryPartitionDeviceSelectController() override { Reset(); }

    void SetPage(CCompleteRecoveryPartitionDeviceSelectPage* page) { m_page = page; }

    void Activate() override;
    void GoHome() override { ResetThenHome(); }
    void GoBack() override { ResetThenBack(); }
    void GoNext() override;
    int GetControllerType() override { return kControllerCompletePartitionSelect; }
    int GetRecoveryMode() override { return kModeComplete; }
    SelectedDevice GetSelectedDevice() override { return {kSelectedDeviceItem, m_chosenEntry}; }
    void Reset() override;

    void RefreshDeviceList() override;
    void CreateDiskImage() override {}
    void OpenDiskImage() override {}
    void RemoveImageEntry() override {}
    void ShowAdvancedSettings() override;
    bool SelectCurrentDevice() override;
    bool IsImageSelected() override;
    void OpenRawImageFile() override;
    int RemovePreviousRecoveryEntry() override { return -1; }

    const DeviceList& Volumes() const { return m_lists.volumes; }

private:
    CCompleteRecoveryPartitionDeviceSelectController() = default;

    CCompleteRecoveryPartitionDeviceSelectPage* m_page = nullptr;
    CDeviceListHolder m_lists;
    DeviceListItem* m_currentEntry = nullptr;
    DeviceListItem* m_chosenEntry = nullptr;
};
