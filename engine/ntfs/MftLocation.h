// Where a $MFT record lies and which clusters its data covers: a deep-scan candidate and the volume tree's map.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "NTFSRunList.h"
#include "platform/ByteReader.h"

class FileRecordView;

class MftLocation {
public:
    static constexpr uint8_t kSectorsPerRecord = 2;
    static constexpr size_t kSavedHeadBytes = 10;

    // Cluster-size estimate not 0 and unnamed $DATA runs found.
    bool FillFromRecord(const FileRecordView& view, int64_t sector);
    bool FillFromBuffer(uint8_t* buffer, size_t length, int64_t sector);
    // Null unless the record fills and its VCN 0 is mapped to a cluster.
    static std::unique_ptr<MftLocation> Create(const FileRecordView& view, int64_t sector);

    int64_t GetClusterOfVcn0() const { return m_runs.VcnToLcn(0); }
    int64_t GetRecordSector() const { return m_recordSector; }
    void SetRecordSector(int64_t sector) { m_recordSector = sector; }
    const NTFSRunList& GetRuns() const { return m_runs; }
    NTFSRunList& GetRuns() { return m_runs; }
    uint8_t GetSectorsPerRecord() const { return m_sectorsPerRecord; }
    uint8_t GetSectorsPerClusterEstimate() const { return m_spcEstimate; }
    void SetSectorsPerClusterEstimate(uint8_t spc) { m_spcEstimate = spc; }

    // Saved form: record sector (8), sectors per record (1), estimate (1), then the run list.
    template <typename Stream>
    void Save(Stream* out) const;
    // False for a short stream, or for a record count or cluster size no volume has.
    template <typename Stream>
    bool Load(Stream* in);

private:
    int64_t m_recordSector = -1;
    NTFSRunList m_runs;
    uint8_t m_sectorsPerRecord = kSectorsPerRecord;
    uint8_t m_spcEstimate = 0;
};

// Consecutive FILE records of 2 sectors each: record k lies at firstSector + 2k.
struct FileRecordRun {
    static constexpr size_t kSavedBytes = 16;
    int64_t firstSector = -1;
    int64_t recordCount = 0;

    FileRecordRun() = default;
    explicit FileRecordRun(int64_t sector) : firstSector(sector), recordCount(1) {}
    bool TryExtend(int64_t sector);

    template <typename Stream>
    void Save(Stream* out) const {
        uint8_t b[kSavedBytes];
        velta::ByteWriter w(b, kSavedBytes);
        w.le64(0, static_cast<uint64_t>(firstSector));
        w.le64(8, static_cast<uint64_t>(recordCount));
        out->Write(b, kSavedBytes);
    }
    template <typename Stream>
    bool Load(Stream* in) {
        uint8_t b[kSavedBytes];
        if (!in->Read(b, kSavedBytes)) return false;
        velta::ByteReader r(b, kSavedBytes);
        firstSector = static_cast<int64_t>(r.le64(0));
        recordCount = static_cast<int64_t>(r.le64(8));
        return true;
    }
};

template <typename Stream>
void MftLocation::Save(Stream* out) const {
    uint8_t b[kSavedHeadBytes];
    velta::ByteWriter w(b, kSavedHeadBytes);
    w.le64(0, static_cast<uint64_t>(m_recordSector));
    w.u8(8, m_sectorsPerRecord);
    w.u8(9, m_spcEstimate);
    out->Write(b, kSavedHeadBytes);
    m_runs.Save(out);
}

template <typename Stream>
bool MftLocation::Load(Stream* in) {
    uint8_t b[kSavedHeadBytes];
    if (!in->Read(b, kSavedHeadBytes)) return false;
    velta::ByteReader r(b, kSavedHeadBytes);
    m_recordSector = static_cast<int64_t>(r.le64(0));
    m_sectorsPerRecord = r.u8(8);
    m_spcEstimate = r.u8(9);
    if (!m_runs.Load(in)) return false;
    const bool powerOfTwo = (m_spcEstimate & (m_spcEstimate - 1)) == 0;  // 0 is "not estimated"
    return m_sectorsPerRecord == kSectorsPerRecord && powerOfTwo;
}
