// Where a $MFT record lies and which clusters its data covers: a deep-scan candidate and the volume tree's map.
#include "MftLocation.h"

#include "FileRecordView.h"

// Turns a $MFT record into a cluster map with a cluster-size estimate. FillFromBuffer and Create
// both go through FillFromRecord, which may already have changed members when it returns false.
bool MftLocation::FillFromRecord(const FileRecordView& view, int64_t sector) {
    if (!view.IsValid()) return false;
    uint8_t estimate = 0;
    if (!EstimateSectorsPerClusterFromData(view.Data(), view.Length(), estimate) || estimate == 0) return false;
    m_spcEstimate = estimate;
    CollectDataRuns(view.Data(), view.Length(), m_runs, false, nullptr);
    m_recordSector = sector;
    return !m_runs.IsEmpty();
}

bool MftLocation::FillFromBuffer(uint8_t* buffer, size_t length, int64_t sector) {
    const FileRecordView view(buffer, length, false);
    return view.IsValid() && FillFromRecord(view, sector);
}

std::unique_ptr<MftLocation> MftLocation::Create(const FileRecordView& view, int64_t sector) {
    auto location = std::make_unique<MftLocation>();
    if (!location->FillFromRecord(view, sector) || location->GetClusterOfVcn0() == -1) return nullptr;
    return location;
}

// Accepts only the sector right after the last record: a run of 3 from sector 100 takes 106, and
// refuses 104 or 108 with the count unchanged.
bool FileRecordRun::TryExtend(int64_t sector) {
    if (sector != firstSector + 2 * recordCount) return false;
    ++recordCount;
    return true;
}
