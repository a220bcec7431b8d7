// Wizard page 6's controller: the candidates of a deep scan inside a lost partition or disk (at most 51 kept), the
// scan state written when they arrive, and one tree build per ticked candidate.
#pragma once

#include <atomic>

#include "wizard/CScanPartitionResults.h"
#include "wizard/CWizardPageControllerBase.h"
#include "wizard/ILostRecoveryScanPartitionDeviceSelectController.h"

class CLostRecoveryScanPartitionDeviceSelectPage;
struct DiskListItem;

inline constexpr size_t kMaxLostScanCandidates = 51;

class CLostRecoveryScanPartitionDeviceSelectController
    : public CWizardPageControllerBase<ILostRecoveryScanPartitionDeviceSelectController> {
public:
    static CLostRecoveryScanPartitionDeviceSelectController* GetInstance();
    ~CLostRecoveryScanPartitionDeviceSelectController() override;

    void SetPage(CLostRecoveryScanPartitionDeviceSelectPage* page) { m_page = page; }

    void Activate() override;
    void GoHome() override { ResetThenHome(); }
    void GoBack() override;
    void GoNext() override;
    bool LoadState(IRSData* file, IDIRBuildCallback* progress) override;
    bool SaveState(IRSData* file, IDIRBuildCallback* progress) override;
    int GetControllerType() override { return kControllerLostScanPartitionSelect; }
    int GetRecoveryMode() override { return ForwardRecoveryMode(); }
    SelectedDevice GetSelectedDevice() override { return ForwardSelectedDevice(); }
    void Reset() override;
    void ShowAdvancedSettings() override;

    // Takes the first 51 candidates, the searchers and the hits over (the rest is freed), shows them, saves.
    void SetLostScanFoundPartitions(CandidateList& candidates, SearchControllerList& searchers, CRawFileInfoList* hits);

    const CandidateList& Candidates() const { return m_results.candidates; }

private:
    CLostRecoveryScanPartitionDeviceSelectController() = default;
    void ShowCandidates();
    // The lost-disk page's chosen disk entry.
    static DiskListItem* DiskEntry();
    IStorageDevice* ScannedDevice();
    static std::atomic<bool>& FirstArchive();

    CLostRecoveryScanPartitionDeviceSelectPage* m_page = nullptr;
    CScanPartitionResults m_results;
};
