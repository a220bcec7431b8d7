// Wizard page 2's controller: every volume, the disks without one, the image entries and the previous recovery;
// Next runs the deep scan of the chosen entry and hands its candidates (or a RAW tree) on.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "storage/device/DeviceListItem.h"
#include "wizard/CDeviceListControllerBase.h"
#include "wizard/ICompleteRecoveryPartitionDeviceSelectController.h"

class CCompleteRecoveryPartitionDeviceSelectController
    : public CDeviceListControllerBase<ICompleteRecoveryPartitionDeviceSelectController, DeviceListItem> {
public:
    static CCompleteRecoveryPartitionDeviceSelectController* GetInstance();
    ~CCompleteRecoveryPartitionDeviceSelectController() override;

    void GoNext() override;
    bool LoadState(IRSData* file, IDIRBuildCallback* progress) override;
    int GetControllerType() override { return kControllerCompletePartitionSelect; }
    int GetRecoveryMode() override { return kModeComplete; }
    SelectedDevice GetSelectedDevice() override { return {kSelectedDeviceItem, m_chosenEntry}; }
    void Reset() override;

    void RefreshDeviceList() override;
    void OpenRawImageFile() override;

    // The deep scan of entry, handing the result on with controller as the next one's predecessor.
    void ScanDeviceEntry(DeviceListItem* entry, IWizardPageController* controller);
    // Makes entry (one of this controller's) the chosen one and scans it, as the page's Next would.
    void ScanChosenEntry(DeviceListItem* entry);

    const DeviceList& Volumes() const { return m_lists.volumes; }
    // The entry of the volume list or the image entries that names the same volume or image as item, or null.
    DeviceListItem* FindSameEntry(const DeviceListItem& item);

private:
    CCompleteRecoveryPartitionDeviceSelectController();
    void DeleteOpenedEntries() override;

    // Raw image files, of Ctrl+O or reopened by a restore: not listed, kept until the next Ctrl+O.
    DeviceList m_rawImageEntries;
    void DeleteRawImageEntries();
};
