// The device pages' controller slots: the list, the image commands, the settings and the chosen row.
#pragma once

#include "wizard/IWizardPageController.h"

class IDeleteRecoveryPartitionDeviceSelectController : public IWizardPageController {
public:
    virtual void RefreshDeviceList() = 0;
    virtual void CreateDiskImage() = 0;
    virtual void OpenDiskImage() = 0;
    virtual void RemoveImageEntry() = 0;
    virtual void ShowAdvancedSettings() = 0;
    virtual bool SelectCurrentDevice() = 0;
    virtual bool IsImageSelected() = 0;
};
