// What a deep scan keeps of NTFS folder and data records, and the lists it hands to the found-partition tree.
#include "NTFSEvidence.h"

#include "FileRecordView.h"
#include "IndexBuffers.h"
#include "NtfsFormat.h"

namespace {

// Keeps the cluster runs, sector and declared size that later steps need from single FILE records,
// so the record buffer itself can go. A folder record is tied to its directory number, a data
// record to its runs, and a third kind keeps a size alone. The loaders report through their result
// whether the record was usable; after a false one, the folder and data objects may be partly
// filled and are not to be used.
constexpr int64_t kRootDirectory = 5;
constexpr size_t kRawRecordBytes = 1024;

}  // namespace

bool NTFSFolderEvidence::LoadFromFolderRecord(const FileRecordView& view, int64_t sector) {
    if (!view.IsValid() || IsExtensionRecord(view.Data(), view.Length())) return false;
    // The index root's answer comes first; the header's own record number is the fallback while
    // this is still -1.
    if (const AttributeRef root = view.Find(ntfs::kAttrIndexRoot, 0)) m_directoryRecordNumber = GetIndexRootParent(root);
    const AttributeRef allocation = view.Find(ntfs::kAttrIndexAllocation, 0);
    if (!allocation || allocation.length == 0 || !DecodeAttributeRuns(allocation, m_runs)) return false;
    m_spcEstimate = EstimateSectorsPerClusterFromAttribute(allocation);
    if (m_spcEstimate == 0) return false;
    m_recordSector = sector;
    m_lsn = ::GetLogSequenceNumber(view.Data(), view.Length());
    if (HasRecordNumberField(view.Data(), view.Length())) {
        m_hasRecordNumber = 1;
        m_headerRecordNumber = GetRecordNumberField(view.Data(), view.Length());
        if (m_directoryRecordNumber == -1) m_directoryRecordNumber = m_headerRecordNumber;
    }
    return m_directoryRecordNumber != kRootDirectory && m_directoryRecordNumber != -1;
}

std::unique_ptr<NTFSDataEvidence> NTFSDataEvidence::Create(const FileRecordView& view, int64_t sector) {
    auto evidence = std::make_unique<NTFSDataEvidence>();
    // Unlike FillWithEstimate, this demands an estimate: without one the record is dropped.
    if (!view.IsValid() ||
        !EstimateSectorsPerClusterFromData(view.Data(), view.Length(), evidence->m_spcEstimate) ||
        !evidence->Fill(view, sector)) {
        return nullptr;
    }
    return evidence;
}

bool NTFSDataEvidence::Fill(const FileRecordView& view, int64_t sector) {
    if (!view.IsValid()) return false;
    CollectDataRuns(view.Data(), view.Length(), m_runs, false, nullptr);
    if (m_runs.IsEmpty()) return false;
    m_recordSector = sector;
    m_lsn = ::GetLogSequenceNumber(view.Data(), view.Length());
    return true;
}

bool NTFSDataEvidence::Fill(uint8_t* record, int64_t sector) {
    const FileRecordView view(record, kRawRecordBytes, false);
    return Fill(view, sector);
}

bool NTFSDataEvidence::FillWithEstimate(uint8_t* record, int64_t sector) {
    const FileRecordView view(record, kRawRecordBytes, false);
    if (!view.IsValid()) return false;
    // The result is ignored on purpose of the flow: runs are kept even when no cluster size can be
    // estimated.
    EstimateSectorsPerClusterFromData(view.Data(), view.Length(), m_spcEstimate);
    return Fill(view, sector);
}

bool NTFSDataSizeEvidence::LoadFromRecord(const FileRecordView& view, int64_t sector) {
    if (!view.IsValid()) return false;
    NTFSRunList runs;
    int64_t size = -1;
    if (!CollectDataRuns(view.Data(), view.Length(), runs, true, &size)) return false;
    // Members are set after this last check, so a failed load leaves them as they were.
    if (size <= 0 || runs.GetTotalClusters() <= 0) return false;
    m_dataSize = size;
    m_recordSector = sector;
    return true;
}
