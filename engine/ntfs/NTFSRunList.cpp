// Mapping pairs of non-resident attributes and the run list the NTFS readers keep.
#include "NTFSRunList.h"

#include <algorithm>

namespace {

// Little-endian field of size bytes at offset; sign-extended when asked.
uint64_t ReadField(velta::ByteReader& r, size_t offset, int size, bool sign) {
    uint64_t v = 0;
    for (int i = 0; i < size; ++i) v |= static_cast<uint64_t>(r.u8(offset + i)) << (8 * i);
    // Run offsets are signed and stored in as few bytes as they need. Bytes 10 FF give 0xFF10, and
    // filling the bits above 16 makes it -240. Eight bytes need no filling, and a shift by 64
    // would be undefined.
    if (sign && size > 0 && size < 8 && (r.u8(offset + size - 1) & 0x80) != 0) v |= ~uint64_t{0} << (8 * size);
    return v;
}

bool InRun(int64_t value, int64_t first, int64_t length) {
    // The difference of two 64-bit values can overflow 64 bits, hence the wider type.
    const __int128 d = static_cast<__int128>(value) - first;
    return length > 0 && d >= 0 && d < length;
}

}  // namespace

// Stricter than DecodeMappingPairs: the list must end in a zero byte within length, and a header
// of 0x80 or more is refused, which limits offsets to 7 bytes. A leading zero byte is a valid,
// empty list.
bool ValidateMappingPairs(const uint8_t* bytes, int length) {
    if (bytes == nullptr || length <= 0) return false;
    velta::ByteReader r(bytes, static_cast<size_t>(length));
    if (r.u8(0) == 0) return true;
    int consumed = 0;
    while (true) {
        const uint8_t h = r.u8(consumed);
        if (h >= 0x80) return false;
        if ((h & 15) > 8) return false;
        consumed += 1 + (h & 15) + (h >> 4);
        if (consumed >= length) return false;
        if (r.u8(consumed) == 0) return true;
    }
}

int64_t SumMappingPairLengths(const uint8_t* bytes, int length) {
    if (bytes == nullptr || length <= 0) return 0;
    velta::ByteReader r(bytes, static_cast<size_t>(length));
    uint64_t sum = 0;
    int pos = 0;
    while (pos < length && r.u8(pos) != 0) {
        const int l = r.u8(pos) & 15, o = r.u8(pos) >> 4;
        // A malformed pair ends the sum but keeps what was added before it, where
        // DecodeMappingPairs would fail.
        if (l > 8 || o > 8 || pos + 1 + l + o > length) break;
        sum += ReadField(r, pos + 1, l, false);
        pos += 1 + l + o;
    }
    return static_cast<int64_t>(sum);
}

bool DecodeMappingPairs(const uint8_t* bytes, int length, NTFSRunList& runs) {
    if (bytes == nullptr || length <= 0) return true;
    velta::ByteReader r(bytes, static_cast<size_t>(length));
    uint64_t cluster = 0, vcn = 0;
    int pos = 0;
    // Each offset is relative to the last run that had one, while VCNs add up from 0. Bytes 11 08
    // 64 11 04 F6 00 give 8 clusters at LCN 100, VCN 0, then 4 clusters at LCN 90 (100 - 10), VCN
    // 8. A sparse run leaves cluster alone but still moves vcn.
    while (pos < length && r.u8(pos) != 0) {
        const int l = r.u8(pos) & 15, o = r.u8(pos) >> 4;
        if (l > 8 || o > 8 || pos + 1 + l + o > length) {
            // Drops the runs the caller had in the list before, too.
            runs.Clear();
            return false;
        }
        const uint64_t runLength = ReadField(r, pos + 1, l, false);
        NTFSRun run;
        run.vcn = static_cast<int64_t>(vcn);
        run.length = static_cast<int64_t>(runLength);
        if (o == 0) {
            run.lcn = -1;
        } else {
            cluster += ReadField(r, pos + 1 + l, o, true);  // wraps, never undefined
            run.lcn = static_cast<int64_t>(cluster);
        }
        runs.Append(run);
        vcn += runLength;
        pos += 1 + l + o;
    }
    return true;
}

bool NTFSRunList::AddRuns(const uint8_t* bytes, int length, int64_t startingVcn) {
    if (!ValidateMappingPairs(bytes, length)) return false;
    // Decoded apart, so a failure leaves the runs already held untouched and the shift by
    // startingVcn applies to the new ones alone.
    NTFSRunList decoded;
    if (!DecodeMappingPairs(bytes, length, decoded)) return false;
    for (NTFSRun run : decoded.m_runs) {
        run.vcn = static_cast<int64_t>(static_cast<uint64_t>(run.vcn) + static_cast<uint64_t>(startingVcn));
        m_runs.push_back(run);
    }
    return true;
}

int64_t NTFSRunList::VcnToLcn(int64_t vcn) const {
    for (const NTFSRun& run : m_runs) {
        // The first run that covers vcn decides. A run of 4 at VCN 8 and LCN 90 maps VCN 10 to 92.
        if (InRun(vcn, run.vcn, run.length)) return run.lcn < 0 ? -1 : run.lcn + (vcn - run.vcn);
    }
    return -1;
}

bool NTFSRunList::ContainsLcn(int64_t lcn) const {
    for (const NTFSRun& run : m_runs) {
        // Sparse runs must be left out: with LCN -1 and length 10, one would seem to hold clusters
        // 0 to 8.
        if (run.lcn >= 0 && InRun(lcn, run.lcn, run.length)) return true;
    }
    return false;
}

int64_t NTFSRunList::LcnToVcn(int64_t lcn) const {
    for (const NTFSRun& run : m_runs) {
        if (run.lcn >= 0 && InRun(lcn, run.lcn, run.length)) return run.vcn + (lcn - run.lcn);
    }
    return -1;
}

int64_t NTFSRunList::GetTotalClusters() const {
    uint64_t sum = 0;
    // Sparse runs count as well, so this is the length mapped, not the space used on disk.
    for (const NTFSRun& run : m_runs) sum += static_cast<uint64_t>(run.length);
    return static_cast<int64_t>(sum);
}

bool NTFSRunList::CopyTo(NTFSRunList& target) const {
    target.m_runs = m_runs;
    return true;
}

void NTFSRunList::SortByVcn() {
    // Stable, so runs with the same VCN keep the order they were added in, and VcnToLcn still
    // picks the same one.
    std::stable_sort(m_runs.begin(), m_runs.end(), [](const NTFSRun& a, const NTFSRun& b) { return a.vcn < b.vcn; });
}

void NTFSRunList::EncodeRun(const NTFSRun& run, uint8_t* out) {
    velta::ByteWriter w(out, kSavedRunBytes);
    // DecodeRun reads the same order: LCN, length, VCN, 8 bytes each.
    w.le64(0, static_cast<uint64_t>(run.lcn));
    w.le64(8, static_cast<uint64_t>(run.length));
    w.le64(16, static_cast<uint64_t>(run.vcn));
}

NTFSRun NTFSRunList::DecodeRun(const uint8_t* in) {
    velta::ByteReader r(in, kSavedRunBytes);
    NTFSRun run;
    run.lcn = static_cast<int64_t>(r.le64(0));
    run.length = static_cast<int64_t>(r.le64(8));
    run.vcn = static_cast<int64_t>(r.le64(16));
    return run;
}

int64_t RecordNumberToSector(int64_t recordNumber, uint32_t sectorsPerCluster, int64_t partitionStart,
                             const NTFSRunList& mftRuns, uint32_t sectorsPerRecord) {
    if (recordNumber < 0 || sectorsPerCluster == 0 || sectorsPerRecord == 0) return -1;
    __int128 s = static_cast<__int128>(recordNumber) * sectorsPerRecord;
    if (s > INT64_MAX) return -1;
    // A record may start inside a cluster, so the remainder is added back below. Record 37 with 2
    // sectors per record and 8 per cluster starts at sector 74: VCN 9, remainder 2. If VCN 9 lies
    // at LCN 1009 and the partition at 2048, the result is 8072 + 2 + 2048 = 10122.
    const int64_t lcn = mftRuns.VcnToLcn(static_cast<int64_t>(s / sectorsPerCluster));
    if (lcn < 0) return -1;
    const __int128 sector = static_cast<__int128>(lcn) * sectorsPerCluster + s % sectorsPerCluster + partitionStart;
    return sector > INT64_MAX ? -1 : static_cast<int64_t>(sector);
}
