// Opens an Ext2/Ext3 file system: superblock checks, the device-size check and the choice of descriptor table.
#include "CExt2FileSystem.h"

#include <cstring>
#include <stdexcept>

#include "Ext2Errors.h"
#include "engine/model/SectorSalvage.h"
#include "platform/CheckedMath.h"
#include "storage/device/IStorageDevice.h"

using namespace ext2fmt;

namespace {

// Where backup superblocks live with sparse_super (0, 1 and the powers of 3, 5 and 7), in the order they are tried.
constexpr uint32_t kBackupGroups[] = {0, 1, 3, 5, 7, 9, 25, 27, 49, 81, 125};

}  // namespace

// The given sector may hold a backup copy. Accept has to run first, since the partition start is
// worked out from the accepted superblock.
CExt2FileSystem::CExt2FileSystem(IStorageDevice* device, uint64_t superblockSector) : m_device(device) {
    uint8_t bytes[kSuperBlockBytes];
    if (device == nullptr || !device->ReadSectors(bytes, superblockSector, 2)) throw CExt2ReadSectorError();
    m_superblockSector = static_cast<int64_t>(superblockSector);
    Accept(CExt2SuperBlock(bytes));
    const int64_t start = PartitionStart();
    const uint64_t total = device->GetTotalSectors();
    // Checked before the subtraction below, which would otherwise wrap.
    if (start < 0 || static_cast<uint64_t>(start) >= total) throw CExt2BadSuperBlock();
    const uint64_t held = (total - static_cast<uint64_t>(start)) * 512;
    // A device too short for all the blocks the superblock claims is refused.
    if (held < static_cast<uint64_t>(BlockSize()) * m_sb.BlockCount()) throw CExt2BadSuperBlock();
    RecoverGroupDescriptors();
}

// Opens from a superblock and table already gathered, without reading the device or checking its
// size.
CExt2FileSystem::CExt2FileSystem(IStorageDevice* device, int64_t partitionStart, const CExt2SuperBlock& stored,
                                 const Ext2GroupTable& table)
    : m_device(device) {
    m_superblockSector = partitionStart + static_cast<int64_t>(kPrimarySuperBlockSector);
    Accept(stored);
    // The superblock may come from a backup, while the sector set above is the primary's. Group 0
    // makes the two agree, and it must follow Accept, which overwrites m_sb.
    m_sb.SetGroupNumber(0);
    if (partitionStart < 0) throw CExt2BadSuperBlock();
    if (!ValidateGroupDescriptors(table, m_groups, m_sb.FirstDataBlock(), m_sb.BlocksPerGroup()))
        throw CExt2BadGroupDescriptor();
    m_table.assign(table.begin(), table.begin() + static_cast<size_t>(m_groups) * kGroupDescBytes);
}

// Both constructors pass through here; the group count is taken only from a superblock that
// validated.
void CExt2FileSystem::Accept(const CExt2SuperBlock& stored) {
    m_sb = NormalizeSuperBlock(stored);
    if (!ValidateSuperBlock(m_sb)) throw CExt2BadSuperBlock();
    m_groups = m_sb.GroupCount();
}

int64_t CExt2FileSystem::PrimarySuperblockSector() const {
    if (m_sb.GroupNumber() == 0) return m_superblockSector;
    return m_sb.ImpliedStart(m_superblockSector) + static_cast<int64_t>(kPrimarySuperBlockSector);
}

// Takes the first table that repeats an earlier valid one. Without such a pair it falls back on a
// single valid table, and throws when there is none.
void CExt2FileSystem::RecoverGroupDescriptors() {
    const int64_t start = PartitionStart();
    const uint64_t spb = SectorsPerBlock();
    const uint64_t sectors = DescriptorTableSectors(m_groups);
    std::vector<Ext2GroupTable> candidates;
    Ext2GroupTable last;
    bool lastPassed = false;
    bool ended = false;
    for (uint32_t group : kBackupGroups) {
        // With 8192 blocks per group and first data block 1, group 3 begins at block 24577 and its
        // table at 24578.
        const uint64_t groupBlock = static_cast<uint64_t>(group) * m_sb.BlocksPerGroup() + m_sb.FirstDataBlock();
        if (group != 0) {
            uint8_t bytes[kSuperBlockBytes];
            if (!m_device->ReadSectors(bytes, static_cast<uint64_t>(start) + groupBlock * spb, 2)) {
                ended = true;
                break;
            }
            // A group without a matching superblock is skipped and leaves lastPassed as it was.
            if (!SuperBlocksEqual(NormalizeSuperBlock(CExt2SuperBlock(bytes)), m_sb)) continue;
        }
        Ext2GroupTable table(sectors * 512, 0);
        // A copy with an unreadable sector fails the checks below and the next backup is tried; only a copy of
        // which nothing can be read ends the search.
        if (ReadSectorsKeepingReadable(m_device, table.data(), static_cast<uint64_t>(start) + (groupBlock + 1) * spb,
                                       sectors) == sectors) {
            ended = true;
            break;
        }
        lastPassed = ValidateGroupDescriptors(table, m_groups, m_sb.FirstDataBlock(), m_sb.BlocksPerGroup());
        if (!lastPassed) continue;
        for (const Ext2GroupTable& earlier : candidates) {
            if (FindRepeatedDescriptorTable(earlier, table, m_groups)) {
                m_table = std::move(table);
                return;
            }
        }
        // Copied, because the next line moves the table away.
        last = table;
        candidates.push_back(std::move(table));
    }
    // The last table wins only if the search ran through all groups and the most recently checked
    // table passed. If groups 0 and 1 pass but differ and group 3 fails, with no later match,
    // group 0's table is used.
    if (!ended && lastPassed) {
        m_table = std::move(last);
    } else if (!candidates.empty()) {
        m_table = std::move(candidates.front());
    } else {
        throw CExt2BadGroupDescriptor();
    }
    // Cuts off the padding that came from reading whole sectors.
    m_table.resize(static_cast<size_t>(m_groups) * kGroupDescBytes);
}

// Turns a block number into an absolute device sector. Overflow, a negative start or a range past
// the device's end throws std::range_error before any read.
uint64_t CExt2FileSystem::BlocksFirstSector(uint64_t firstBlock, uint32_t count) const {
    const uint64_t spb = SectorsPerBlock();
    const uint64_t total = m_device->GetTotalSectors();
    const auto offset = velta::CheckedMul(firstBlock, spb);
    const int64_t start = PartitionStart();
    const uint64_t sectors = static_cast<uint64_t>(count) * spb;
    if (!offset || start < 0) throw std::range_error(kReadBlocksRangeError);
    const auto first = velta::CheckedAdd(*offset, static_cast<uint64_t>(start));
    // The whole range lies on the device, so nothing is left unread in the buffer.
    if (!first || *first >= total || sectors > total - *first) throw std::range_error(kReadBlocksRangeError);
    return *first;
}

// On failure the buffer is zeroed before the throw, so a caller that catches it finds no partial
// data.
void CExt2FileSystem::ReadBlocks(uint8_t* buffer, uint64_t firstBlock, uint32_t count) const {
    const uint64_t first = BlocksFirstSector(firstBlock, count);
    if (!m_device->ReadSectors(buffer, first, static_cast<uint64_t>(count) * SectorsPerBlock())) {
        std::memset(buffer, 0, static_cast<size_t>(count) * BlockSize());
        throw CExt2ReadSectorError();
    }
}

void CExt2FileSystem::ReadSectorsOfBlock(uint8_t* buffer, uint64_t block, uint32_t firstSector, uint32_t count) const {
    // The sum is formed in 64 bits, so large arguments cannot wrap past the check.
    if (static_cast<uint64_t>(firstSector) + count > SectorsPerBlock()) throw std::range_error(kReadBlocksRangeError);
    const uint64_t first = BlocksFirstSector(block, 1) + firstSector;
    if (!m_device->ReadSectors(buffer, first, count)) {
        std::memset(buffer, 0, static_cast<size_t>(count) * 512);
        throw CExt2ReadSectorError();
    }
}

// Throws only when not a single sector could be read; otherwise the call succeeds even with some
// sectors missing.
void CExt2FileSystem::ReadBlocksKeepingReadable(uint8_t* buffer, uint64_t firstBlock, uint32_t count) const {
    const uint64_t first = BlocksFirstSector(firstBlock, count);
    const uint64_t sectors = static_cast<uint64_t>(count) * SectorsPerBlock();
    if (ReadSectorsKeepingReadable(m_device, buffer, first, sectors) == sectors) throw CExt2ReadSectorError();
}

// Inode numbers start at 1. With 2048 inodes per group, 128-byte inodes and 1024-byte blocks,
// inode 2060 is index 11 of group 1: byte 1408, so the table's second block at offset 384.
bool CExt2FileSystem::GetInodeLocation(uint32_t n, uint64_t& block, uint32_t& offset) const {
    const uint32_t perGroup = m_sb.InodesPerGroup();
    const uint32_t group = (n - 1) / perGroup;
    // For n = 0 the subtraction above wraps, but the result is discarded here before it is used.
    if (n == 0 || group >= m_groups) return false;
    const uint64_t byte = static_cast<uint64_t>((n - 1) % perGroup) * InodeSize();
    block = Descriptor(group).inodeTable + byte / BlockSize();
    offset = static_cast<uint32_t>(byte % BlockSize());
    return true;
}
