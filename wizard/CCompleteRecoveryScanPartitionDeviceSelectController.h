// Wizard page 5's controller: the searchers, ranked candidates and RAW hits of a deep scan, the scan state written
// when they arrive, and the trees of the ticked candidates joined under one "Root".
#pragma once

#include <atomic>

#include "wizard/CScanPartitionResults.h"
#include "wizard/CWizardPageControllerBase.h"
#include "wizard/ICompleteRecoveryScanPartitionDeviceSelectController.h"

class CCompleteRecoveryScanPartitionDeviceSelectPage;
class IStorageDevice;

class CCompleteRecoveryScanPartitionDeviceSelectController
    : public CWizardPageControllerBase<ICompleteRecoveryScanPartitionDeviceSelectController> {
public:
    static CCompleteRecoveryScanPartitionDeviceSelectController* GetInstance();
    ~CCompleteRecoveryScanPartitionDeviceSelectController() override;

    void SetPage(CCompleteRecoveryScanPartitionDeviceSelectPage* page) { m_page = page; }

    void Activate() override;
    void GoHome() override { ResetThenHome(); }
    void GoBack() override;
    void GoNext() override;
    bool LoadState(IRSData* file, IDIRBuildCallback* progress) override;
    bool SaveState(IRSData* file, IDIRBuildCallback* progress) override;
    int GetControllerType() override { return kControllerCompleteScanPartitionSelect; }
    int GetRecoveryMode() override { return ForwardRecoveryMode(); }
    SelectedDevice GetSelectedDevice() override { return ForwardSelectedDevice(); }
    void Reset() override;
    void ShowAdvancedSettings() override;

    // Takes the candidates, searchers and hits over (the lists are emptied), shows them and saves the scan state.
    void SetFoundPartitions(CandidateList& candidates, SearchControllerList& searchers, CRawFileInfoList* hits);

    const CandidateList& Candidates() const { return m_results.candidates; }
    const SearchControllerList& Searchers() const { return m_results.searchers; }
    CRawFileInfoList* HitList() const { return m_results.hits; }

private:
    CCompleteRecoveryScanPartitionDeviceSelectController() = default;
    // The candidate table in the log, the device in the layout band, the rows in the grid.
    void ShowCandidates();
    IStorageDevice* SelectedDeviceOfEntry();
    // The first hand-over of a run that saved its state is archived into "SaveScan".
    static std::atomic<bool>& FirstArchive();

    CCompleteRecoveryScanPartitionDeviceSelectPage* m_page = nullptr;
    CScanPartitionResults m_results;
};
