// Wizard page 3's controller: the disks of the machine with the volumes on each, for the lost-partition search.
#pragma once

#include "wizard/CDeviceListHolder.h"
#include "wizard/CWizardPageControllerBase.h"
#include "wizard/ILostRecoveryDiskDeviceSelectController.h"

class CLostRecoveryDiskDeviceSelectPage;

class CLostRecoveryDiskDeviceSelectController : public CWizardPageControllerBase<ILostRecoveryDiskDeviceSelectController> {
public:
    static CLostRecoveryDiskDeviceSelectController* GetInstance();
    ~CLostRecoveryDiskDeviceSelectController() override { Reset(); }

    void SetPage(CLostRecoveryDiskDeviceSelectPage* page) { m_page = page; }

    void Activate() override;
    void GoHome() override { ResetThenHome(); }
    void GoBack() override { ResetThenBack(); }
    void GoNext() override;
    int GetControllerType() override { return kControllerLostDiskSelect; }
    int GetRecoveryMode() override { return kModeLost; }
    void Reset() override;

    void RefreshDeviceList() override;
    void CreateDiskImage() override {}
    void OpenDiskImage() override {}
    void RemoveImageEntry() override {}
    void ShowAdvancedSettings() override;
    bool SelectCurrentDevice() override;
    bool IsImageSelected() override { return false; }
    int RemovePreviousRecoveryEntry() override { return -1; }

private:
    CLostRecoveryDiskDeviceSelectController() = default;

    CLostRecoveryDiskDeviceSelectPage* m_page = nullptr;
    CDeviceListHolder m_lists;
};
