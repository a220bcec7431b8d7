// Wizard page 3's controller: the disks of the machine with the volumes on each, the image entries and the previous
// recovery; Next searches the chosen disk for lost partitions and hands what it finds to page 4.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/scanstate/searchers/SearchStateSections.h"
#include "storage/device/DiskListItem.h"
#include "wizard/state/DeviceRecordSections.h"
#include "wizard/CDeviceListControllerBase.h"
#include "wizard/ILostRecoveryDiskDeviceSelectController.h"

class LostPartitionSearcher;

class CLostRecoveryDiskDeviceSelectController
    : public CDeviceListControllerBase<ILostRecoveryDiskDeviceSelectController, DiskListItem> {
public:
    static CLostRecoveryDiskDeviceSelectController* GetInstance();
    ~CLostRecoveryDiskDeviceSelectController() override;

    void GoNext() override;
    bool LoadState(IRSData* file, IDIRBuildCallback* progress) override;
    int GetControllerType() override { return kControllerLostDiskSelect; }
    int GetRecoveryMode() override { return kModeLost; }
    SelectedDevice GetSelectedDevice() override { return {kSelectedDisk, m_chosenEntry}; }
    void Reset() override;

    void RefreshDeviceList() override;
    // Whether the volume of that drive letter lies on the chosen disk (never for an image entry).
    bool IsDriveOnChosenDevice(char letter) const;

    const DiskEntryList& DiskEntries() const { return m_diskEntries; }
    DiskListItem* ChosenEntry() const { return m_chosenEntry; }

    // The existing volumes of entry's disk as found partitions, each once (none for an image entry).
    static void AddExistingVolumePartitions(FoundPartitionList& found, const DeviceEntryList& volumes,
                                            const DiskListItem& entry);
    // The lost-partition search of entry's device behind its progress window, merged into found.
    static void RunLostPartitionSearch(LostPartitionSearcher& search, const DiskListItem& entry, FoundPartitionList& found);
    // One partition over every sector of the device, labelled with the entry's description; null when the
    // device is too small or the window cannot be made.
    static FoundPartitionPtr WholeDiskPartition(const DiskListItem& entry);

private:
    CLostRecoveryDiskDeviceSelectController();
    void DeleteDiskEntries();

    OwningList<DiskListItem> m_diskEntries;  // their disks belong to m_lists
};
