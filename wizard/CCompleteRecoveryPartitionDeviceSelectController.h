// Wizard page 2's controller: every volume, the disks without one, the image entries and the previous recovery;
// Next runs the deep scan of the chosen entry and hands its candidates (or a RAW tree) on.
#pragma once

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "wizard/CDeviceListHolder.h"
#include "wizard/CWizardPageControllerBase.h"
#include "wizard/ICompleteRecoveryPartitionDeviceSelectController.h"

class CCompleteRecoveryPartitionDeviceSelectPage;

class CCompleteRecoveryPartitionDeviceSelectController
    : public CWizardPageControllerBase<ICompleteRecoveryPartitionDeviceSelectController> {
public:
    static CCompleteRecoveryPartitionDeviceSelectController* GetInstance();
    ~CCompleteRecoveryPartitionDeviceSelectController() override;

    void SetPage(CCompleteRecoveryPartitionDeviceSelectPage* page) { m_page = page; }

    void Activate() override;
    void GoHome() override;
    void GoBack() override;
    void GoNext() override;
    bool LoadState(IRSData* file, IDIRBuildCallback* progress) override;
    bool SaveState(IRSData* file, IDIRBuildCallback* progress) override;
    int GetControllerType() override { return kControllerCompletePartitionSelect; }
    int GetRecoveryMode() override { return kModeComplete; }
    SelectedDevice GetSelectedDevice() override { return {kSelectedDeviceItem, m_chosenEntry}; }
    void Reset() override;

    void RefreshDeviceList() override;
    void CreateDiskImage() override;
    void OpenDiskImage() override;
    void RemoveImageEntry() override;
    void ShowAdvancedSettings() override;
    bool SelectCurrentDevice() override;
    bool IsImageSelected() override;
    void OpenRawImageFile() override;
    int RemovePreviousRecoveryEntry() override;

    // Adds an image entry for a compressed disk image; false (with its message) when it is open already or broken.
    bool OpenImageFileDevice(uint64_t sectorCount, const std::string& caption, const std::string& path);
    // The deep scan of entry, handing the result on with controller as the next one's predecessor.
    void ScanDeviceEntry(DeviceListItem* entry, IWizardPageController* controller);
    // Makes entry (one of this controller's) the chosen one and scans it, as the page's Next would.
    void ScanChosenEntry(DeviceListItem* entry);

    const DeviceList& Volumes() const { return m_lists.volumes; }
    const std::vector<DeviceListItem*>& ImageEntries() const { return m_imageEntries; }
    bool PreviousRowListed() const { return m_previousRowListed; }
    // The entry of the volume list or the image entries that names the same volume or image as item, or null.
    DeviceListItem* FindSameEntry(const DeviceListItem& item);

private:
    CCompleteRecoveryPartitionDeviceSelectController() = default;
    void DeleteImageEntries();
    void AddImageRow(DeviceListItem* entry);
    void AddPreviousRecoveryEntry();
    static std::atomic<bool>& FirstActivation();

    CCompleteRecoveryPartitionDeviceSelectPage* m_page = nullptr;
    CDeviceListHolder m_lists;
    std::vector<DeviceListItem*> m_imageEntries;
    DeviceListItem* m_currentEntry = nullptr;
    DeviceListItem* m_chosenEntry = nullptr;
    uint32_t m_nextImageId = 0;
    bool m_previousRowListed = false;
    // Raw image files, of Ctrl+O or reopened by a restore: not listed, kept until the next Ctrl+O.
    std::vector<DeviceListItem*> m_rawImageEntries;
    void DeleteRawImageEntries();
};
