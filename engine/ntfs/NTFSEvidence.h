// What a deep scan keeps of NTFS folder and data records, and the lists it hands to the found-partition tree.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "MftLocation.h"
#include "NTFSRunList.h"

class FileRecordView;

// A folder record with an index allocation: which directory it is and which clusters its index covers.
class NTFSFolderEvidence {
public:
    // False for an extension record, an unusable index allocation, or a folder that is the root or unknown.
    bool LoadFromFolderRecord(const FileRecordView& view, int64_t sector);
    int64_t VcnToLcn(int64_t vcn) const { return m_runs.VcnToLcn(vcn); }
    int GetSectorsPerClusterEstimate() const { return m_spcEstimate; }
    int64_t GetDirectoryRecordNumber() const { return m_directoryRecordNumber; }
    int64_t GetRecordSector() const { return m_recordSector; }
    int64_t GetLogSequenceNumber() const { return m_lsn; }
    const NTFSRunList& GetRuns() const { return m_runs; }

private:
    int64_t m_recordSector = -1;
    NTFSRunList m_runs;
    int64_t m_lsn = 0;
    int64_t m_directoryRecordNumber = -1;
    uint32_t m_headerRecordNumber = 0;
    uint32_t m_hasRecordNumber = 0;
    int m_spcEstimate = 0;
};

// The data runs of one FILE record.
class NTFSDataEvidence {
public:
    static std::unique_ptr<NTFSDataEvidence> Create(const FileRecordView& view, int64_t sector);
    bool Fill(const FileRecordView& view, int64_t sector);
    bool Fill(uint8_t* record, int64_t sector);  // a raw 1024-byte record
    // Estimates the cluster size from the raw record first.
    bool FillWithEstimate(uint8_t* record, int64_t sector);
    uint8_t GetSectorsPerClusterEstimate() const { return m_spcEstimate; }
    int64_t GetRecordSector() const { return m_recordSector; }
    const NTFSRunList& GetRuns() const { return m_runs; }

private:
    int64_t m_recordSector = -1;
    NTFSRunList m_runs;
    int64_t m_lsn = 0;
    uint8_t m_spcEstimate = 0;
};

// The data size a FILE record declares (the $Bitmap record, whose size gives the volume's cluster count).
class NTFSDataSizeEvidence {
public:
    bool LoadFromRecord(const FileRecordView& view, int64_t sector);
    int64_t GetDataSize() const { return m_dataSize; }
    int64_t GetRecordSector() const { return m_recordSector; }

private:
    int64_t m_recordSector = -1;
    int64_t m_dataSize = -1;
};

struct NTFSEvidenceLists {
    std::vector<std::unique_ptr<MftLocation>>* mftLocations = nullptr;
    std::vector<FileRecordRun>* fileRecordRuns = nullptr;
};
