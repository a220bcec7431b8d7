// Wizard page 4's controller: the partitions found on the chosen disk (its volumes, the lost ones, or one over the
// whole disk); Next runs the deep scan inside the chosen one, or over the whole disk with Full Scan set.
#pragma once

#include "engine/scanstate/searchers/SearchStateSections.h"
#include "wizard/CWizardPageControllerBase.h"
#include "wizard/ILostRecoveryPartitionDeviceSelectController.h"

class CLostRecoveryPartitionDeviceSelectPage;
class IStorageDevice;
struct DiskListItem;

class CLostRecoveryPartitionDeviceSelectController
    : public CWizardPageControllerBase<ILostRecoveryPartitionDeviceSelectController> {
public:
    static CLostRecoveryPartitionDeviceSelectController* GetInstance();
    ~CLostRecoveryPartitionDeviceSelectController() override;

    void SetPage(CLostRecoveryPartitionDeviceSelectPage* page) { m_page = page; }

    void Activate() override;
    void GoHome() override;
    void GoBack() override;
    void GoNext() override;
    bool LoadState(IRSData* file, IDIRBuildCallback* progress) override;
    bool SaveState(IRSData* file, IDIRBuildCallback* progress) override;
    int GetControllerType() override { return kControllerLostPartitionSelect; }
    int GetRecoveryMode() override;
    SelectedDevice GetSelectedDevice() override;
    void Reset() override;

    void SetFullScan(bool on) override { m_fullScan = on; }
    void ShowAdvancedSettings() override;
    void BuildTreeOnSelectedPartition() override;

    // Takes the records of list over (the list is emptied), logs and lists them in disk order, and saves the scan
    // state.
    bool SetLostPartitions(FoundPartitionList& list);
    // The deep scan of the whole disk entry.
    void RunFullDiskSearch();

    const FoundPartitionList& FoundPartitions() const { return m_foundPartitions; }
    bool FullScan() const { return m_fullScan; }

private:
    CLostRecoveryPartitionDeviceSelectController() = default;
    void FillLostPartitionRows();
    void LogFoundPartitions();
    // Sorts the partitions into disk order, then logs and lists them.
    void ListFoundPartitions();
    // The disk entry of the predecessor, or null.
    DiskListItem* DiskEntry();
    // The deep scan over device: candidates to page 6, or a RAW tree to the file page.
    void ScanDevice(IStorageDevice* device, SearchControllerList& searchers);
    void UncheckFullScan();

    CLostRecoveryPartitionDeviceSelectPage* m_page = nullptr;
    bool m_fullScan = false;
    FoundPartitionList m_foundPartitions;
    FoundPartition* m_chosenPartition = nullptr;
};
