// What the controllers of the two scan-partition pages (5 and 6) share: the page, the deep scan's results with their
// scan-state sections, the hand-over of a finished scan, Back, Reset and the checks of Next before the trees of the
// ticked candidates are built. Each mode gives its texts and limits, and the devices it shows and reads.
#pragma once

#include <atomic>
#include <cstddef>

#include "wizard/CScanPartitionResults.h"
#include "wizard/CWizardPageControllerBase.h"

class CScanPartitionDeviceSelectPage;
class IStorageDevice;

// What one mode's scan-partition page does differently.
struct ScanPartitionMode {
    int page;             // the sheet's page
    int goBackQuestion;
    int noCandidatesText;  // told by Next without candidates; 0: Next then does nothing
    int noTickText;
    int tooManyTicksText;
    int preCheckLimit;     // as FillPartitionList takes it
    bool windowPerTree;    // one progress window a ticked tree, else one for all
};

template <class Interface>
class CScanPartitionControllerBase : public CWizardPageControllerBase<Interface> {
public:
    ~CScanPartitionControllerBase() override;

    void SetPage(CScanPartitionDeviceSelectPage* page) { m_page = page; }

    void Activate() override;
    void GoHome() override { this->ResetThenHome(); }
    void GoBack() override;
    void GoNext() override;
    bool LoadState(IRSData* file, IDIRBuildCallback* progress) override;
    bool SaveState(IRSData* file, IDIRBuildCallback* progress) override;
    int GetRecoveryMode() override { return this->ForwardRecoveryMode(); }
    SelectedDevice GetSelectedDevice() override { return this->ForwardSelectedDevice(); }
    void Reset() override;
    void ShowAdvancedSettings() override;

    const CandidateList& Candidates() const { return m_results.candidates; }

protected:
    explicit CScanPartitionControllerBase(const ScanPartitionMode& mode) : m_mode(mode) {}

    // Takes the first maxCandidates candidates, the searchers and the hits over (the lists are emptied, the rest is
    // freed), shows them and saves the scan state.
    void TakeOverScan(CandidateList& candidates, SearchControllerList& searchers, CRawFileInfoList* hits,
                      size_t maxCandidates);

    // The scanned device in the page's layout band.
    virtual void ShowScannedDevice(CScanPartitionDeviceSelectPage& page) = 0;
    // What the searchers of a loaded scan state read; null: the state cannot be restored.
    virtual IStorageDevice* StateDevice() = 0;
    // What the ticked trees are built on; false ends Next without a word.
    virtual bool TreeDevice(IStorageDevice*& device) = 0;
    virtual void TellNoFilesFound(CScanPartitionDeviceSelectPage& page) = 0;

    CScanPartitionResults m_results;

private:
    // The candidate table in the log, the device in the layout band, the rows in the grid.
    void ShowCandidates();
    void Tell(int stringId);

    const ScanPartitionMode m_mode;
    CScanPartitionDeviceSelectPage* m_page = nullptr;
    // The first hand-over of a run that saved its state is archived into "SaveScan".
    std::atomic<bool> m_firstArchive{true};
};

