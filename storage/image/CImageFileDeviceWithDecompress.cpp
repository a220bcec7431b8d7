// Reads image blocks through the index: each block is found from the slices' block counts, decompressed or raw.
#include "CImageFileDeviceWithDecompress.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <sys/stat.h>

#include "platform/ByteReader.h"
#include "platform/Log.h"

CImageFileDeviceWithDecompress::CImageFileDeviceWithDecompress(const char* indexPath)
    : m_image(indexPath), m_data(kImageStoredBlockRoom), m_block(kImageStoredBlockRoom) {
    if (!m_image.OpenIndexFile(kFileOpenRead)) return;
    m_indexOpen = true;
    uint8_t raw[kImageHeaderSize];
    if (!m_image.ReadHeader(raw)) {
        LogInfo("Disk image %s: the index header is incomplete", m_image.GetIndexPath().c_str());
        return;
    }
    m_headerRead = true;
    const ImageHeader header = DecodeImageHeader(raw);
    m_indexLayout = IsImageIndexLayout(raw, m_image.IndexFileBytes());
    m_method = header.method;
    m_decompressor.reset(CreateDecompressor(static_cast<int>(header.method)));
    if (!m_decompressor && m_method != kCompressNone) {
        LogInfo("Disk image %s: compression method %u is not known; only its records of a raw block's length are read",
                m_image.GetIndexPath().c_str(), m_method);
    }
    // Only entries the index file holds can be located; a larger count is damage, not zeros to scan through.
    const uint64_t indexBytes = m_image.IndexFileBytes();
    const uint64_t entries = indexBytes > kImageHeaderSize ? (indexBytes - kImageHeaderSize) / 4 : 0;
    // The writer counts its blocks in the slice table every so often, after the blocks, and fills the total only when
    // the whole range is written. No total, or more entries than it (as earlier writers left a run cut off), mean a
    // run that was cut off or cancelled, whose counted blocks are all there.
    uint64_t counted = 0;
    for (uint32_t s = 0; s < header.sliceCount && s < kImageMaxSlices; ++s) counted += header.blocksInSlice[s];
    m_unfinished = header.totalBlocks == 0 || entries > header.totalBlocks;
    uint64_t blocks = header.totalBlocks != 0 ? header.totalBlocks : counted;
    m_writtenPastCount = entries > blocks;
    // Every counted block has its entry before the header counts it, so fewer entries are damage (a copy cut short):
    // the blocks the index holds are given, and the image says what it lacks.
    if (blocks > entries) {
        LogInfo("Disk image %s: the index holds %llu of the %llu blocks the header counts", m_image.GetIndexPath().c_str(),
                static_cast<unsigned long long>(entries), static_cast<unsigned long long>(blocks));
        m_damage.indexShort = true;
        m_damage.indexHolds = entries;
        m_damage.headerCounts = blocks;
        blocks = entries;
    }
    if (m_unfinished) {
        LogInfo("Disk image %s was not finished: the header counts %llu blocks, the index holds %llu",
                m_image.GetIndexPath().c_str(), static_cast<unsigned long long>(blocks),
                static_cast<unsigned long long>(entries));
    }
    m_totalSectors = blocks * kImageBlockSectors;
    if (header.sliceCount > kImageMaxSlices) {
        LogInfo("Disk image %s: the header counts %u slices, at most 59 fit", m_image.GetIndexPath().c_str(),
                header.sliceCount);
        m_damage.tooManySlices = true;
        m_damage.slicesCounted = header.sliceCount;
        m_damage.misplacedBlocks = blocks;
        return;
    }
    if (header.totalBlocks != 0 && counted != header.totalBlocks) {
        LogInfo("Disk image %s: the slice table counts %llu blocks, the header's total %u", m_image.GetIndexPath().c_str(),
                static_cast<unsigned long long>(counted), header.totalBlocks);
        m_damage.tableOff = true;
        m_damage.tableCounts = counted;
        m_damage.totalCounts = header.totalBlocks;
    }
    m_blocksPerSlice.assign(header.blocksInSlice.begin(), header.blocksInSlice.begin() + header.sliceCount);
    m_firstBlockOfSlice.push_back(0);
    for (uint32_t n : m_blocksPerSlice) m_firstBlockOfSlice.push_back(m_firstBlockOfSlice.back() + n);
    m_image.OpenSliceListFile(kFileOpenRead);
    m_image.NoteSlicesAtOpen(header.sliceCount);
    MarkMisplacedBlocks(blocks);
}

void CImageFileDeviceWithDecompress::MarkMisplacedBlocks(uint64_t blocks) {
    // The index tells where its slices start as well: within a slice the end offsets grow block by block, so an
    // entry no larger than the one before starts a slice (unless the one before is a damaged entry, larger than the
    // next one too). A slice the table starts where the offsets still grow is one forced after blocks smaller than
    // its first: the slice before it then ends exactly at the entry before. Each slice the index starts is the
    // table's slice that holds its start, or its second block; a block whose slice or start the two disagree on
    // would be read from another block's bytes.
    const uint64_t placed = std::min<uint64_t>(blocks, m_firstBlockOfSlice.back());
    auto tableSliceOf = [this](uint64_t b) {
        const auto next = std::upper_bound(m_firstBlockOfSlice.begin(), m_firstBlockOfSlice.end(), b);
        return static_cast<size_t>(next - m_firstBlockOfSlice.begin()) - 1;
    };
    constexpr uint32_t kEntriesARead = 16384;
    std::vector<uint8_t> chunk(4 * kEntriesARead);
    std::vector<SectorRun> misplaced;
    uint32_t previous = 0, beforePrevious = 0;
    bool previousStarted = true;  // the block before started a slice of the index
    size_t match = 0;             // the table's slice the index's current slice is
    bool slicePlaced = true;      // no earlier slice of the index is that table slice
    size_t lastMatch = 0;
    for (uint64_t at = 0; at < placed; at += kEntriesARead) {
        const uint32_t n = static_cast<uint32_t>(std::min<uint64_t>(kEntriesARead, placed - at));
        // An index that cannot be read through is left to the reads, which name each block they cannot place.
        if (!m_image.ReadIndexEntries(at, n, chunk.data())) return;
        velta::ByteReader entries(chunk.data(), chunk.size());
        for (uint32_t i = 0; i < n; ++i) {
            const uint64_t b = at + i;
            const uint32_t end = entries.le32(4 * i);
            const size_t slice = tableSliceOf(b);
            const bool tableStart = b == m_firstBlockOfSlice[slice];
            bool indexStart = b == 0;
            if (b != 0 && end <= previous) {
                indexStart = previousStarted || end <= beforePrevious;
            } else if (b != 0 && tableStart) {
                const uint64_t sliceBytes = m_image.SliceFileBytes(static_cast<uint32_t>(tableSliceOf(b - 1)));
                // A slice that is not there cannot tell; its blocks are named when read.
                indexStart = sliceBytes == 0 || sliceBytes == kImageSliceLead + static_cast<uint64_t>(previous);
            }
            if (indexStart) {
                match = tableStart || b + 1 >= m_firstBlockOfSlice.back() ? slice : tableSliceOf(b + 1);
                slicePlaced = b == 0 || match > lastMatch;
                if (slicePlaced) lastMatch = match;
            }
            if (!slicePlaced || slice != match || tableStart != indexStart) AppendSectorRun(misplaced, b, 1);
            beforePrevious = previous;
            previous = end;
            previousStarted = indexStart;
        }
    }
    for (const SectorRun& run : misplaced) {
        LogInfo("Disk image %s: the slice table and the index disagree on where blocks %llu to %llu lie; they read as "
                "zeros", m_image.GetIndexPath().c_str(), static_cast<unsigned long long>(run.firstSector),
                static_cast<unsigned long long>(run.firstSector + run.sectorCount - 1));
        RecordUnreadable(run.firstSector, run.sectorCount);
        m_damage.misplacedBlocks += run.sectorCount;
    }
    // Blocks past the table's slices have no place at all.
    if (placed < blocks) m_damage.misplacedBlocks += blocks - placed;
}

void CImageFileDeviceWithDecompress::ReadSourceName(char (&buffer)[kImageSourceNameSize]) {
    uint8_t raw[kImageHeaderSize];
    if (!m_indexOpen) return;
    m_image.ReadHeader(raw);
    std::memcpy(buffer, raw + kImageSourceNameOffset, kImageSourceNameSize);
    buffer[kImageSourceNameSize - 1] = 0;
}

bool CImageFileDeviceWithDecompress::VerifySliceFiles() {
    std::string listPath;
    struct stat st {};
    const std::string& indexPath = m_image.GetIndexPath();
    if (::stat(indexPath.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    if (!m_indexOpen || !MakeSliceListPath(indexPath, listPath)) return false;
    uint8_t raw[kImageHeaderSize];
    if (!m_image.ReadHeader(raw)) return false;
    const uint32_t slices = DecodeImageHeader(raw).sliceCount;
    if (slices > kImageMaxSlices || !m_image.OpenSliceListFile(kFileOpenRead)) return false;
    for (uint32_t s = 0; s < slices; ++s) {
        if (m_image.LocateSlice(s).empty()) return false;
    }
    return true;
}

bool CImageFileDeviceWithDecompress::ReadSectors(void* buffer, uint64_t firstSector, uint64_t sectorCount) {
    std::vector<SectorRun> unreadable;
    return ReadSectorsNotingUnreadable(buffer, firstSector, sectorCount, unreadable);
}

bool CImageFileDeviceWithDecompress::ReadSectorsNotingUnreadable(void* buffer, uint64_t firstSector,
                                                                 uint64_t sectorCount, std::vector<SectorRun>& unreadable) {
    unreadable.clear();
    if (sectorCount > std::numeric_limits<size_t>::max() / kSectorSize) return false;
    auto* out = static_cast<uint8_t*>(buffer);
    if (firstSector > m_totalSectors || sectorCount > m_totalSectors) {
        std::memset(out, 0, static_cast<size_t>(sectorCount) * kSectorSize);
        AppendSectorRun(unreadable, firstSector, sectorCount);
        return false;
    }
    const uint64_t inside = std::min(sectorCount, m_totalSectors - firstSector);
    const uint64_t end = firstSector + inside;
    for (uint64_t at = firstSector; at < end;) {
        const uint64_t block = at / kImageBlockSectors;
        const uint64_t next = std::min(end, (block + 1) * kImageBlockSectors);
        uint8_t* piece = out + (at - firstSector) * kSectorSize;
        const BlockRead got = GoneAtSector() ? BlockRead::kGone : LoadBlock(block);
        if (got == BlockRead::kRead) {
            std::memcpy(piece, m_block.data() + (at - block * kImageBlockSectors) * kSectorSize,
                        static_cast<size_t>(next - at) * kSectorSize);
        } else if (got == BlockRead::kLost) {
            std::memset(piece, 0, static_cast<size_t>(next - at) * kSectorSize);
            AppendSectorRun(unreadable, at, next - at);
        } else {
            // The disk holding the image went away: nothing more is asked of it, and the rest reads as zeros.
            if (!GoneAtSector()) {
                m_unreadable.MarkGone(at);
                LogInfo("Disk image %s: the disk holding it stopped answering at block %llu; it is not read further",
                        m_image.GetIndexPath().c_str(), static_cast<unsigned long long>(block));
            }
            std::memset(piece, 0, static_cast<size_t>(end - at) * kSectorSize);
            AppendSectorRun(unreadable, at, end - at);
            break;
        }
        at = next;
    }
    // Sectors past the end read as zeros; they are named, but do not fail a read that starts inside.
    if (inside < sectorCount) {
        std::memset(out + inside * kSectorSize, 0, static_cast<size_t>(sectorCount - inside) * kSectorSize);
        AppendSectorRun(unreadable, firstSector + inside, sectorCount - inside);
    }
    return unreadable.empty() || unreadable.front().firstSector >= m_totalSectors;
}

CImageFileDeviceWithDecompress::BlockRead CImageFileDeviceWithDecompress::LoadBlock(uint64_t block) {
    // Every record is of whole blocks, so its first sector tells.
    if (m_unreadable.Contains(block * kImageBlockSectors)) return BlockRead::kLost;
    size_t s = 0;
    while (s < m_blocksPerSlice.size() && m_firstBlockOfSlice[s + 1] < block + 1) ++s;
    if (s == m_blocksPerSlice.size()) {
        const uint64_t from = m_firstBlockOfSlice.empty() ? 0 : m_firstBlockOfSlice.back();
        const uint64_t blocks = m_totalSectors / kImageBlockSectors;
        LogInfo("Disk image %s: no slice holds blocks %llu to %llu, they read as zeros", m_image.GetIndexPath().c_str(),
                static_cast<unsigned long long>(from), static_cast<unsigned long long>(blocks - 1));
        RecordUnreadable(from, blocks - from);
        return BlockRead::kLost;
    }
    std::memset(m_block.data(), 0, m_block.size());
    if (!m_image.OpenSliceFile(static_cast<uint32_t>(s), kFileOpenRead)) {
        if (m_image.SourceGone() || m_image.SliceGone(static_cast<uint32_t>(s))) return BlockRead::kGone;
        // A slice that cannot be opened loses all its blocks at once: one line, and no second try.
        LogInfo("Disk image %s: slice %zu cannot be opened, its blocks %llu to %llu read as zeros",
                m_image.GetIndexPath().c_str(), s, static_cast<unsigned long long>(m_firstBlockOfSlice[s]),
                static_cast<unsigned long long>(m_firstBlockOfSlice[s + 1] - 1));
        RecordUnreadable(m_firstBlockOfSlice[s], m_blocksPerSlice[s]);
        return BlockRead::kLost;
    }
    const BlockRead got = ReadBlock(static_cast<uint32_t>(s), static_cast<uint32_t>(block), m_block.data());
    if (got == BlockRead::kLost) RecordUnreadable(block, 1);
    return got;
}

void CImageFileDeviceWithDecompress::RecordUnreadable(uint64_t firstBlock, uint64_t blockCount) {
    m_unreadable.Add(firstBlock * kImageBlockSectors, blockCount * kImageBlockSectors);
}

bool CImageFileDeviceWithDecompress::StoredRaw(uint64_t block, uint32_t length) const {
    // Nothing marks a block stored raw, but a raw block holds whole sectors of the source: 256 of them, or fewer in
    // the last block of the image. A compressed block that no longer decodes is almost never that long.
    if (length == kImageBlockBytes) return true;
    return IsLastBlock(block) && length < kImageBlockBytes && length % kSectorSize == 0;
}

bool CImageFileDeviceWithDecompress::GetBlockLocation(uint32_t slice, uint32_t block, uint32_t& start, uint32_t& length) {
    uint32_t end = 0;
    if (!m_image.ReadIndexEntry(block, end)) return false;
    // The first block of every slice starts at 0; the others start where the block before them ends.
    start = 0;
    if (block > m_firstBlockOfSlice[slice] && !m_image.ReadIndexEntry(block - 1, start)) return false;
    if (end < start || end - start > kImageStoredBlockRoom || end - start == 0) return false;
    length = end - start;
    return true;
}

CImageFileDeviceWithDecompress::BlockRead CImageFileDeviceWithDecompress::ReadBlock(uint32_t slice, uint32_t block,
                                                                                   uint8_t* output) {
    uint32_t start = 0, length = 0;
    if (!GetBlockLocation(slice, block, start, length)) {
        if (m_image.SourceGone()) return BlockRead::kGone;
        LogInfo("Disk image %s: block %u has a damaged index entry and reads as zeros", m_image.GetIndexPath().c_str(),
                block);
        return BlockRead::kLost;
    }
    if (static_cast<uint64_t>(start) + length > m_image.SliceDataBytes()) {
        LogInfo("Disk image %s: block %u lies past the end of slice %u and reads as zeros",
                m_image.GetIndexPath().c_str(), block, slice);
        return BlockRead::kLost;
    }
    std::memset(m_data.data(), 0, length);
    switch (m_image.ReadSliceData(m_data.data(), length, start)) {
        case velta::ReadOnlyFile::ReadOutcome::kComplete: break;
        case velta::ReadOnlyFile::ReadOutcome::kGone: return BlockRead::kGone;
        case velta::ReadOnlyFile::ReadOutcome::kShort:
        case velta::ReadOnlyFile::ReadOutcome::kFailed:
            LogInfo("Disk image %s: block %u cannot be read and reads as zeros", m_image.GetIndexPath().c_str(), block);
            return BlockRead::kLost;
    }
    return Decode(block, length, output) ? BlockRead::kRead : BlockRead::kLost;
}

bool CImageFileDeviceWithDecompress::Decode(uint64_t block, uint32_t length, uint8_t* output) {
    if (m_decompressor) {
        m_decompressor->Init();
        m_decompressor->SetInput(m_data.data(), length);
        m_decompressor->SetOutput(output, kImageBlockBytes);
        // Only a stream that reaches its end is whole: a damaged one stops early or runs on into garbage. And a block
        // stored raw may begin with a complete stream of its own (a small compressed file on the disk), so the
        // record is the block's stream only when that stream fills the record and gives the whole block.
        const bool ended = m_decompressor->Run() > 0;
        const uint32_t given = kImageBlockBytes - m_decompressor->GetAvailOut();
        const bool wholeBlock =
            given == kImageBlockBytes || (IsLastBlock(block) && given != 0 && given % kSectorSize == 0);
        const bool decoded = ended && m_decompressor->GetAvailIn() == 0 && wholeBlock;
        m_decompressor->End();
        if (decoded) return true;
        // What the stream decoded is not the block's.
        std::memset(output, 0, kImageBlockBytes);
    }
    // Without a decompressor the record is the block only when it has a raw block's length, as with one.
    if (!StoredRaw(block, length)) {
        if (m_decompressor) {
            LogInfo("Disk image %s: block %llu does not decode and reads as zeros", m_image.GetIndexPath().c_str(),
                    static_cast<unsigned long long>(block));
        } else {
            LogInfo("Disk image %s: block %llu has a record of %u bytes, no raw block's length, and reads as zeros",
                    m_image.GetIndexPath().c_str(), static_cast<unsigned long long>(block), length);
        }
        return false;
    }
    std::memcpy(output, m_data.data(), length);
    return true;
}
