// A disk image (index, slice list, slices) read as a device of 512-byte sectors.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "CImageFile.h"
#include "storage/codec/ICompressor.h"
#include "storage/device/CUnreadableSectors.h"
#include "storage/device/IStorageDevice.h"

// Where an image's header, slice table and index disagree; nothing is set for an image that agrees with itself.
struct ImageDamage {
    // The index holds fewer entries than the header counts blocks: the image gives those it holds.
    bool indexShort = false;
    uint64_t indexHolds = 0;
    uint64_t headerCounts = 0;
    // The header counts more slices than its table holds: no block can be placed.
    bool tooManySlices = false;
    uint32_t slicesCounted = 0;
    // A finished header's total and its slice table count different numbers of blocks.
    bool tableOff = false;
    uint64_t tableCounts = 0;
    uint64_t totalCounts = 0;
    // Blocks whose slice or start the slice table and the index disagree on (or that no slice holds): they read as
    // zeros and are named, never given as bytes of another block.
    uint64_t misplacedBlocks = 0;

    bool Any() const { return indexShort || tooManySlices || tableOff || misplacedBlocks != 0; }
};

// How much of its source an image of this many sectors gives, as the user is told it: whole megabytes (1,048,576
// bytes), or whole kilobytes under one megabyte.
struct ImageAmount {
    uint64_t value = 0;
    bool kilobytes = false;
};
inline ImageAmount ImageAmountOf(uint64_t sectors) {
    constexpr uint64_t kSectorsAMegabyte = 1048576 / kSectorSize;
    if (sectors < kSectorsAMegabyte) return {sectors * kSectorSize / 1024, true};
    return {sectors / kSectorsAMegabyte, false};
}

class CImageFileDeviceWithDecompress : public IStorageDevice {
public:
    explicit CImageFileDeviceWithDecompress(const char* indexPath);

    // A read that runs past the end gives the sectors inside and true, as it always has; one that meets a block the
    // image cannot give (its slice missing, its index entry or stored bytes damaged) is false. Once the disk holding
    // the image has gone away every read is zeros and false, without asking it.
    bool ReadSectors(void* buffer, uint64_t firstSector, uint64_t sectorCount) override;
    bool ReadSectorsNotingUnreadable(void* buffer, uint64_t firstSector, uint64_t sectorCount,
                                     std::vector<SectorRun>& unreadable) override;
    uint64_t GetTotalSectors() override { return m_totalSectors; }
    std::optional<uint64_t> GoneAtSector() override { return m_unreadable.GoneAt(); }
    bool Open() override { return true; }
    bool Close() override { return true; }

    bool IsOpen() const { return m_indexOpen; }
    // False for an index shorter than its header: it holds no image at all.
    bool HasHeader() const { return m_headerRead; }
    // Whether the file is laid out as an index at all (an open file of any kind reads leniently as one).
    bool HasIndexLayout() const { return m_indexLayout; }
    // Whether the run that wrote the image was cut off (a crash, a kill, a full or pulled target): the image then
    // gives the blocks it counted, the source's first ones.
    bool IsUnfinished() const { return m_unfinished; }
    // What the header, slice table and index disagree on, found when the image was opened.
    const ImageDamage& GetDamage() const { return m_damage; }
    // The 260-byte source name field, always ending in a zero; untouched when the index is not open.
    void ReadSourceName(char (&buffer)[kImageSourceNameSize]);
    // True when the index exists and every slice the header counts can be found.
    bool VerifySliceFiles();
    uint32_t GetMethod() const { return m_method; }
    uint32_t ReadTracksPerCylinder() { return m_image.ReadTracksPerCylinder(); }

private:
    enum class BlockRead { kRead, kLost, kGone };
    // Fills m_block with block b. A block that cannot be given is recorded and logged; kGone when the disk holding
    // the image went away.
    BlockRead LoadBlock(uint64_t block);
    BlockRead ReadBlock(uint32_t slice, uint32_t block, uint8_t* output);
    bool Decode(uint64_t block, uint32_t length, uint8_t* output);
    // The writer writes a short block only at the source's end, so only the last block may be short: the last of a
    // finished image, or of an unfinished one when no block was written after it.
    bool IsLastBlock(uint64_t block) const {
        return block + 1 == m_totalSectors / kImageBlockSectors && (!m_unfinished || !m_writtenPastCount);
    }
    // Marks the blocks whose slice the slice table and the index disagree on.
    void MarkMisplacedBlocks(uint64_t blocks);
    bool StoredRaw(uint64_t block, uint32_t length) const;
    void RecordUnreadable(uint64_t firstBlock, uint64_t blockCount);
    bool GetBlockLocation(uint32_t slice, uint32_t block, uint32_t& start, uint32_t& length);

    CImageFile m_image;
    std::unique_ptr<IDecompressor> m_decompressor;
    bool m_indexOpen = false;
    bool m_headerRead = false;
    bool m_indexLayout = false;
    bool m_unfinished = false;
    bool m_writtenPastCount = false;  // the index holds entries past the blocks counted
    ImageDamage m_damage;
    uint32_t m_method = 0;
    uint64_t m_totalSectors = 0;
    std::vector<uint32_t> m_blocksPerSlice;
    std::vector<uint64_t> m_firstBlockOfSlice;  // cumulative block counts, one more entry than slices
    std::vector<uint8_t> m_data;   // one stored block as read from its slice
    std::vector<uint8_t> m_block;  // one block as delivered
    // Whole blocks that could not be given, each tried and logged once, and where the image's disk went away.
    CUnreadableSectors m_unreadable;
};
