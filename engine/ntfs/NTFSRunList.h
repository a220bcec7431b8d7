// Mapping pairs of non-resident attributes and the run list the NTFS readers keep.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/ByteReader.h"

struct NTFSRun {
    int64_t lcn = -1;  // -1 for a sparse run
    int64_t vcn = 0;
    int64_t length = 0;
};

// The terminator must lie inside length; offset sizes of 8 or more and length sizes above 8 are invalid.
bool ValidateMappingPairs(const uint8_t* bytes, int length);
// Sum of the run lengths of an already validated sequence of length bytes.
int64_t SumMappingPairLengths(const uint8_t* bytes, int length);

class NTFSRunList;
// False when a pair is malformed or runs past length; the list is then emptied.
bool DecodeMappingPairs(const uint8_t* bytes, int length, NTFSRunList& runs);

class NTFSRunList {
public:
    static constexpr size_t kSavedRunBytes = 24;

    // Validates, decodes, shifts every vcn by startingVcn and appends; an invalid sequence adds nothing.
    bool AddRuns(const uint8_t* bytes, int length, int64_t startingVcn);
    void Append(const NTFSRun& run) { m_runs.push_back(run); }

    // A sparse run maps to no cluster: both lookups give -1 for it.
    int64_t VcnToLcn(int64_t vcn) const;
    int64_t LcnToVcn(int64_t lcn) const;
    bool ContainsLcn(int64_t lcn) const;
    int64_t GetTotalClusters() const;
    bool IsEmpty() const { return m_runs.empty(); }
    size_t Count() const { return m_runs.size(); }
    const std::vector<NTFSRun>& Runs() const { return m_runs; }
    std::vector<NTFSRun>& Runs() { return m_runs; }
    bool CopyTo(NTFSRunList& target) const;
    void SortByVcn();
    void Clear() { m_runs.clear(); }

    // Saved form: u64 count, then per run lcn, length, vcn (8 bytes each). Stream has Write/Read(ptr, u32).
    template <typename Stream>
    bool Save(Stream* out) const;
    template <typename Stream>
    bool Load(Stream* in);

    static void EncodeRun(const NTFSRun& run, uint8_t* out);
    static NTFSRun DecodeRun(const uint8_t* in);

private:
    std::vector<NTFSRun> m_runs;
};

// Disk sector of a record, -1 when the MFT runs do not map it.
int64_t RecordNumberToSector(int64_t recordNumber, uint32_t sectorsPerCluster, int64_t partitionStart,
                             const NTFSRunList& mftRuns, uint32_t sectorsPerRecord);

template <typename Stream>
bool NTFSRunList::Save(Stream* out) const {
    uint8_t count[8];
    velta::ByteWriter(count, 8).le64(0, m_runs.size());
    if (!out->Write(count, 8)) return false;
    for (const NTFSRun& run : m_runs) {
        uint8_t bytes[kSavedRunBytes];
        EncodeRun(run, bytes);
        if (!out->Write(bytes, kSavedRunBytes)) return false;
    }
    return true;
}

template <typename Stream>
bool NTFSRunList::Load(Stream* in) {
    m_runs.clear();
    uint8_t count[8];
    if (!in->Read(count, 8)) return false;
    // No reservation from the count: each run must actually arrive before it is kept.
    const uint64_t n = velta::ByteReader(count, 8).le64(0);
    for (uint64_t i = 0; i < n; ++i) {
        uint8_t bytes[kSavedRunBytes];
        if (!in->Read(bytes, kSavedRunBytes)) {
            m_runs.clear();
            return false;
        }
        m_runs.push_back(DecodeRun(bytes));
    }
    return true;
}
