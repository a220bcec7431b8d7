// Reads, normalises and checks the Ext2/Ext3 superblock.
#include "CExt2SuperBlock.h"

#include <cstring>

#include "platform/ByteReader.h"

using namespace ext2fmt;

namespace {

constexpr uint32_t kMaxLogBlockSize = 6;  // 64 KiB, the largest block any Ext2 writes

bool IsPowerOfTwo(uint32_t v) { return v != 0 && (v & (v - 1)) == 0; }

}  // namespace

CExt2SuperBlock::CExt2SuperBlock(const uint8_t* bytes) { std::memcpy(m_bytes.data(), bytes, kSuperBlockBytes); }

uint32_t CExt2SuperBlock::U32(size_t offset) const {
    velta::ByteReader r(m_bytes.data(), m_bytes.size());
    return r.le32(offset);
}

uint16_t CExt2SuperBlock::U16(size_t offset) const {
    velta::ByteReader r(m_bytes.data(), m_bytes.size());
    return r.le16(offset);
}

uint32_t CExt2SuperBlock::BlockSize() const {
    const uint32_t log = LogBlockSize();
    return log <= kMaxLogBlockSize ? 1024u << log : 0;
}

std::string CExt2SuperBlock::VolumeName() const {
    velta::ByteReader r(m_bytes.data(), m_bytes.size());
    return r.text(kSbVolumeName, kVolumeNameBytes);
}

uint32_t CExt2SuperBlock::GroupCount() const {
    const uint32_t perGroup = BlocksPerGroup();
    if (perGroup == 0) return 0;
    return (BlockCount() - FirstDataBlock() + perGroup - 1) / perGroup;
}

int64_t CExt2SuperBlock::ImpliedStart(int64_t sector) const {
    // The primary copy sits at byte 1024 whatever the block size; a backup starts its group's first block.
    if (GroupNumber() == 0) return sector - static_cast<int64_t>(kPrimarySuperBlockSector);
    // Wrapping arithmetic: the values of a copy that failed its checks may be anything.
    const uint64_t groupOffset = static_cast<uint64_t>(GroupNumber()) * BlocksPerGroup() * SectorsPerBlock();
    uint64_t start = static_cast<uint64_t>(sector) - groupOffset;
    if (FirstDataBlock() == 0) start += 2;
    return static_cast<int64_t>(start - kPrimarySuperBlockSector);
}

void CExt2SuperBlock::SetGroupNumber(uint16_t group) {
    velta::ByteWriter(m_bytes.data(), m_bytes.size()).le16(kSbGroupNumber, group);
}

CExt2SuperBlock NormalizeSuperBlock(const CExt2SuperBlock& stored) {
    CExt2SuperBlock sb = stored;
    velta::ByteWriter w(sb.MutableBytes(), kSuperBlockBytes);
    // Revision 0 has no inode-size or first-inode fields; later revisions say where each inode lies.
    if (sb.RevLevel() == 0) {
        w.le16(kSbInodeSize, kGoodOldInodeSize);
        w.le32(kSbFirstInode, kGoodOldFirstInode);
    }
    w.le32(kSbFirstDataBlock, sb.BlockSize() == 1024 ? 1 : 0);
    const uint64_t perGroup = sb.InodesPerGroup();
    if (sb.BlocksPerGroup() != 0) {
        const uint64_t groups = sb.GroupCount();
        const uint64_t count = sb.InodeCount();
        const bool fits = sb.FirstInode() < count && perGroup * (groups - 1) < count && count <= perGroup * groups;
        const uint64_t held = perGroup * groups;
        if (!fits && groups != 0 && held <= UINT32_MAX) w.le32(kSbInodeCount, static_cast<uint32_t>(held));
    }
    return sb;
}

bool ValidateSuperBlock(const CExt2SuperBlock& sb) {
    if (sb.Magic() != kSuperBlockMagic) return false;
    if (sb.BlockCount() == 0 || sb.InodeCount() == 0 || sb.BlocksPerGroup() == 0 || sb.InodesPerGroup() == 0)
        return false;
    const uint64_t bs = sb.BlockSize();
    if (bs != 1024 && bs != 2048 && bs != 4096) return false;
    const uint64_t groups = sb.GroupCount();
    const uint32_t inodeSize = sb.RevLevel() == 0 ? kGoodOldInodeSize : sb.InodeSize();
    if (sb.GroupNumber() > groups) return false;
    if (!IsPowerOfTwo(inodeSize) || inodeSize < kGoodOldInodeSize || inodeSize > bs) return false;
    // A group's bitmaps are one block each: no group holds more blocks or inodes than a block has bits, and its
    // inode table fits the group. These bound every table read from what the superblock says.
    if (sb.BlocksPerGroup() > 8 * bs || sb.InodesPerGroup() > 8 * bs) return false;
    if ((static_cast<uint64_t>(sb.InodesPerGroup()) * inodeSize + bs - 1) / bs > sb.BlocksPerGroup()) return false;
    // No more groups than groups of this size give the volume's bytes: a block count below the first data block
    // would wrap the count to millions. (Groups are not assumed to be the largest a bitmap allows: mke2fs -g
    // makes smaller ones.)
    const uint64_t groupBytes = static_cast<uint64_t>(sb.BlocksPerGroup()) * bs;
    if (groups > (bs * sb.BlockCount() + groupBytes - 1) / groupBytes) return false;
    const uint64_t count = sb.InodeCount();
    if (sb.FirstInode() >= count || count > static_cast<uint64_t>(sb.InodesPerGroup()) * groups) return false;
    // Volumes below 512 MiB made with 4 KiB blocks have one inode a block: as many inodes as blocks is a real
    // layout, more is not.
    return count <= sb.BlockCount();
}

bool SuperBlocksEqual(const CExt2SuperBlock& a, const CExt2SuperBlock& b) {
    return a.Magic() == b.Magic() && a.LogBlockSize() == b.LogBlockSize() && a.BlockCount() == b.BlockCount() &&
           a.InodeCount() == b.InodeCount() && a.BlocksPerGroup() == b.BlocksPerGroup() &&
           a.InodesPerGroup() == b.InodesPerGroup() && a.InodeSize() == b.InodeSize() &&
           a.FirstDataBlock() == b.FirstDataBlock() &&
           std::memcmp(a.Bytes() + kSbUuid, b.Bytes() + kSbUuid, 16) == 0;
}

std::string UnreadExt2Features(const CExt2SuperBlock& sb) {
    struct Feature {
        uint32_t bit;
        const char* name;
    };
    static constexpr Feature kFeatures[] = {{kIncompatExtents, "extents"},
                                            {kIncompat64Bit, "64bit"},
                                            {kIncompatFlexBg, "flex_bg"},
                                            {kIncompatMetaBg, "meta_bg"},
                                            {kIncompatInlineData, "inline_data"}};
    std::string names;
    for (const Feature& f : kFeatures) {
        if ((sb.FeatureIncompat() & f.bit) == 0) continue;
        if (!names.empty()) names += ", ";
        names += f.name;
    }
    return names;
}
