// Wizard page 5's controller: the searchers, ranked candidates and RAW hits of a deep scan, the scan state written
// when they arrive, and the trees of the ticked candidates joined under one "Root".
#pragma once

#include "wizard/CScanPartitionControllerBase.h"
#include "wizard/ICompleteRecoveryScanPartitionDeviceSelectController.h"

class IStorageDevice;

class CCompleteRecoveryScanPartitionDeviceSelectController
    : public CScanPartitionControllerBase<ICompleteRecoveryScanPartitionDeviceSelectController> {
public:
    static CCompleteRecoveryScanPartitionDeviceSelectController* GetInstance();

    int GetControllerType() override { return kControllerCompleteScanPartitionSelect; }

    // Takes the candidates, searchers and hits over (the lists are emptied), shows them and saves the scan state.
    void SetFoundPartitions(CandidateList& candidates, SearchControllerList& searchers, CRawFileInfoList* hits);

    const SearchControllerList& Searchers() const { return m_results.searchers; }
    CRawFileInfoList* HitList() const { return m_results.hits; }

private:
    CCompleteRecoveryScanPartitionDeviceSelectController();

    void ShowScannedDevice(CScanPartitionDeviceSelectPage& page) override;
    IStorageDevice* StateDevice() override { return SelectedDeviceOfEntry(); }
    bool TreeDevice(IStorageDevice*& device) override;
    void TellNoFilesFound(CScanPartitionDeviceSelectPage& page) override;
    IStorageDevice* SelectedDeviceOfEntry();
};
