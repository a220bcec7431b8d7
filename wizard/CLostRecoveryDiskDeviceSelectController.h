// Wizard page 3's controller: the disks of the machine with the volumes on each, the image entries and the previous
// recovery; Next searches the chosen disk for lost partitions and hands what it finds to page 4.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/scanstate/searchers/SearchStateSections.h"
#include "storage/device/DiskListItem.h"
#include "wizard/state/DeviceRecordSections.h"
#include "wizard/CDeviceListHolder.h"
#include "wizard/CWizardPageControllerBase.h"
#include "wizard/ILostRecoveryDiskDeviceSelectController.h"

class CLostRecoveryDiskDeviceSelectPage;
class LostPartitionSearcher;

class CLostRecoveryDiskDeviceSelectController : public CWizardPageControllerBase<ILostRecoveryDiskDeviceSelectController> {
public:
    static CLostRecoveryDiskDeviceSelectController* GetInstance();
    ~CLostRecoveryDiskDeviceSelectController() override;

    void SetPage(CLostRecoveryDiskDeviceSelectPage* page) { m_page = page; }

    void Activate() override;
    void GoHome() override;
    void GoBack() override;
    void GoNext() override;
    bool LoadState(IRSData* file, IDIRBuildCallback* progress) override;
    bool SaveState(IRSData* file, IDIRBuildCallback* progress) override;
    int GetControllerType() override { return kControllerLostDiskSelect; }
    int GetRecoveryMode() override { return kModeLost; }
    SelectedDevice GetSelectedDevice() override { return {kSelectedDisk, m_chosenEntry}; }
    void Reset() override;

    void RefreshDeviceList() override;
    void CreateDiskImage() override {}
    void OpenDiskImage() override {}
    void RemoveImageEntry() override;
    void ShowAdvancedSettings() override;
    bool SelectCurrentDevice() override;
    bool IsImageSelected() override;
    int RemovePreviousRecoveryEntry() override;

    // Adds an image entry for a compressed disk image; false (with its message) when it is open already or broken.
    bool OpenImageFileDevice(uint64_t sectorCount, const std::string& caption, const std::string& path);
    // Whether the volume of that drive letter lies on the chosen disk (never for an image entry).
    bool IsDriveOnChosenDevice(char letter) const;

    const DiskEntryList& DiskEntries() const { return m_diskEntries; }
    const DiskEntryList& ImageEntries() const { return m_imageEntries; }
    DiskListItem* ChosenEntry() const { return m_chosenEntry; }

    // The existing volumes of entry's disk as found partitions, each once (none for an image entry).
    static void AddExistingVolumePartitions(FoundPartitionList& found, const DeviceList& volumes, const DiskListItem& entry);
    // The lost-partition search of entry's device behind its progress window, merged into found.
    static void RunLostPartitionSearch(LostPartitionSearcher& search, const DiskListItem& entry, FoundPartitionList& found);
    // One partition over the whole device but its last sector, labelled with the entry's description; null when the
    // device is too small or the window cannot be made.
    static FoundPartitionPtr WholeDiskPartition(const DiskListItem& entry);

private:
    CLostRecoveryDiskDeviceSelectController() = default;
    void DeleteImageEntries();
    void DeleteDiskEntries();
    void AddPreviousRecoveryEntry();
    static std::atomic<bool>& FirstActivation();

    CLostRecoveryDiskDeviceSelectPage* m_page = nullptr;
    DiskListItem* m_currentEntry = nullptr;
    CDeviceListHolder m_lists;
    DiskEntryList m_diskEntries;   // owned records; their disks belong to m_lists
    DiskEntryList m_imageEntries;  // owned records with their image devices
    uint32_t m_nextImageId = 0;
    uint32_t m_imageHeads = 0;
    DiskListItem* m_chosenEntry = nullptr;
    bool m_previousRowListed = false;
};
