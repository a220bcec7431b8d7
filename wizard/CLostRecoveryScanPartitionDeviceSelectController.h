// Wizard page 6's controller: the candidates of a deep scan inside a lost partition or disk (at most 51 kept), the
// scan state written when they arrive, and one tree build per ticked candidate.
#pragma once

#include "wizard/CScanPartitionControllerBase.h"
#include "wizard/ILostRecoveryScanPartitionDeviceSelectController.h"

struct DiskListItem;

inline constexpr size_t kMaxLostScanCandidates = 51;

class CLostRecoveryScanPartitionDeviceSelectController
    : public CScanPartitionControllerBase<ILostRecoveryScanPartitionDeviceSelectController> {
public:
    static CLostRecoveryScanPartitionDeviceSelectController* GetInstance();

    int GetControllerType() override { return kControllerLostScanPartitionSelect; }

    // Takes the first 51 candidates, the searchers and the hits over (the rest is freed), shows them, saves.
    void SetLostScanFoundPartitions(CandidateList& candidates, SearchControllerList& searchers, CRawFileInfoList* hits);

private:
    CLostRecoveryScanPartitionDeviceSelectController();

    void ShowScannedDevice(CScanPartitionDeviceSelectPage& page) override;
    IStorageDevice* StateDevice() override;
    bool TreeDevice(IStorageDevice*& device) override;
    void TellNoFilesFound(CScanPartitionDeviceSelectPage& page) override;
    // The lost-disk page's chosen disk entry.
    static DiskListItem* DiskEntry();
};
