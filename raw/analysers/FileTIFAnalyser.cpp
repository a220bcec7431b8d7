// TIFF: follows the directory chain, sub-directories and the Exif ones, and takes the furthest byte any of them
// uses. Writers put directories where they like (libtiff after the strips), so the strips alone would cut the file.
#include "FileTIFAnalyser.h"

#include <set>
#include <vector>

#include "raw/AnalyserTools.h"
#include "raw/SectorWindowReader.h"
#include "raw/TiffFields.h"

namespace {

// A real file has a handful of directories; past this the chain is damage.
constexpr size_t kMaxDirectories = 1024;
// Strips or tiles of one directory; a count above this is damage, not a picture.
constexpr uint32_t kMaxDataBlocks = 1u << 20;
// Strip and tile values read over the whole walk, so directories that share one huge table cannot multiply it.
constexpr uint64_t kMaxDataValues = 1u << 21;
constexpr uint32_t kValuesPerRun = 65536;
constexpr uint32_t kPumpEvery = 10;

struct DataArrays {
    TiffEntry offsets;
    TiffEntry counts;
    bool haveOffsets = false;
    bool haveCounts = false;
};

class TiffWalk {
public:
    TiffWalk(SectorWindowReader& reader, bool bigEndian, uint64_t limit) : m_fields(reader, bigEndian), m_limit(limit) {}

    uint64_t Run() {
        const std::optional<uint32_t> first = m_fields.U32(kTiffFirstIfdOffset);
        if (!first || *first < kTiffHeaderBytes) return 0;
        m_pending.push_back(*first);
        while (!m_pending.empty()) {
            const uint32_t ifd = m_pending.back();
            m_pending.pop_back();
            if (!m_visited.insert(ifd).second) continue;  // a chain that comes back ends there
            if (m_visited.size() > kMaxDirectories || !Directory(ifd)) return 0;
        }
        return m_haveData ? m_extent : 0;
    }

private:
    bool Extend(uint64_t offset, uint64_t bytes) {
        if (offset > m_limit || bytes > m_limit - offset) return false;
        if (offset + bytes > m_extent) m_extent = offset + bytes;
        return true;
    }

    bool Directory(uint32_t ifd) {
        const std::optional<uint16_t> entries = m_fields.EntryCount(ifd);
        if (!entries || *entries == 0) return false;
        const uint64_t tableBytes = 2 + uint64_t{*entries} * kTiffEntryBytes;
        if (!Extend(ifd, tableBytes + 4)) return false;
        DataArrays strips, tiles, jpeg;
        for (uint32_t i = 0; i < *entries; ++i) {
            if (i % kPumpEvery == 0) PumpOneWindowMessage();
            const std::optional<TiffEntry> e = m_fields.Entry(ifd, i);
            if (!e) return false;
            const uint64_t bytes = e->valueBytes();
            // Values out of line only extend the file: reading each would reload windows entry by entry.
            if (bytes > 4 && !Extend(e->value, bytes)) return false;
            switch (e->tag) {
            case kTiffTagStripOffsets: strips.offsets = *e; strips.haveOffsets = true; break;
            case kTiffTagStripByteCounts: strips.counts = *e; strips.haveCounts = true; break;
            case kTiffTagTileOffsets: tiles.offsets = *e; tiles.haveOffsets = true; break;
            case kTiffTagTileByteCounts: tiles.counts = *e; tiles.haveCounts = true; break;
            case kTiffTagJpegOffset: jpeg.offsets = *e; jpeg.haveOffsets = true; break;
            case kTiffTagJpegLength: jpeg.counts = *e; jpeg.haveCounts = true; break;
            case kTiffTagSubIfds: case kTiffTagExifIfd: case kTiffTagGpsIfd: case kTiffTagInteropIfd:
                if (!QueueDirectories(*e)) return false;
                break;
            default: break;
            }
        }
        if (!Data(strips) || !Data(tiles) || !Data(jpeg)) return false;
        const std::optional<uint32_t> next = m_fields.U32(ifd + tableBytes);
        if (!next) return false;
        if (*next != 0) m_pending.push_back(*next);
        return true;
    }

    bool QueueDirectories(const TiffEntry& e) {
        if (e.count == 0) return true;
        if (e.count > kMaxDirectories) return false;
        for (uint32_t k = 0; k < e.count; ++k) {
            const std::optional<uint32_t> ifd = m_fields.Value(e, k);
            if (!ifd) return false;
            m_pending.push_back(*ifd);
        }
        return true;
    }

    // Blocks paired by index over the byte counts; an offset without a count (or the reverse) names no data. The
    // two tables are read in runs, each run of one table first, so tables in different windows do not make every
    // pair load both windows again.
    bool Data(const DataArrays& a) {
        if (!a.haveCounts || !a.haveOffsets) return true;
        if (a.counts.count > kMaxDataBlocks || a.offsets.count > kMaxDataBlocks) return false;
        const uint32_t n = a.counts.count < a.offsets.count ? a.counts.count : a.offsets.count;
        if (n > m_valuesLeft) return false;
        m_valuesLeft -= n;
        for (uint32_t first = 0; first < n; first += kValuesPerRun) {
            const uint32_t run = n - first < kValuesPerRun ? n - first : kValuesPerRun;
            if (!ReadRun(a.offsets, first, run, m_offsets) || !ReadRun(a.counts, first, run, m_counts)) return false;
            for (uint32_t k = 0; k < run; ++k) {
                if (m_counts[k] == 0) continue;
                if (!Extend(m_offsets[k], m_counts[k])) return false;
                m_haveData = true;
            }
        }
        return true;
    }

    bool ReadRun(const TiffEntry& e, uint32_t first, uint32_t run, std::vector<uint32_t>& out) {
        out.resize(run);
        for (uint32_t k = 0; k < run; ++k) {
            if (k % kPumpEvery == 0) PumpOneWindowMessage();
            const std::optional<uint32_t> v = m_fields.Value(e, first + k);
            if (!v) return false;
            out[k] = *v;
        }
        return true;
    }

    TiffFields m_fields;
    uint64_t m_limit;
    uint64_t m_extent = kTiffHeaderBytes;
    bool m_haveData = false;
    uint64_t m_valuesLeft = kMaxDataValues;
    std::vector<uint32_t> m_offsets, m_counts;
    std::vector<uint32_t> m_pending;
    std::set<uint32_t> m_visited;
};

}  // namespace

bool FileTIFAnalyser::Identify(SectorBytes sector, CRawFileInfo& hit) {
    if (!TiffIsBigEndian(sector)) return false;
    hit.typeCode = typeCode;
    return true;
}

uint64_t FileTIFAnalyser::MeasureStrips(SectorWindowReader& reader) {
    std::optional<velta::ByteReader> head = reader.GetAt(0);
    if (!head) return 0;
    const std::optional<bool> bigEndian = TiffIsBigEndian(head->span());
    if (!bigEndian) return 0;
    return TiffWalk(reader, *bigEndian, MaxRawFileBytes()).Run();
}

bool FileTIFAnalyser::DetermineLength(CRawFileInfo& hit, IStorageDevice* device) {
    SectorWindowReader reader(device, hit.startSector);
    const uint64_t length = MeasureStrips(reader);
    if (!WindowHoldsLength(reader, length)) return false;
    hit.size = length;
    return true;
}
