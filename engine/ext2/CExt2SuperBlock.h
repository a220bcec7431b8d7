// The Ext2/Ext3 superblock: its fields, the normalised copy every reader uses, and the checks that accept it.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace ext2fmt {

inline constexpr uint32_t kSuperBlockBytes = 1024;
inline constexpr uint64_t kPrimarySuperBlockSector = 2;  // byte 1024 of the file system
inline constexpr uint16_t kSuperBlockMagic = 0xEF53;
inline constexpr uint32_t kGoodOldInodeSize = 128;
inline constexpr uint32_t kGoodOldFirstInode = 11;
inline constexpr uint32_t kRootInode = 2;
inline constexpr uint32_t kVolumeNameBytes = 16;

inline constexpr size_t kSbInodeCount = 0;
inline constexpr size_t kSbBlockCount = 4;
inline constexpr size_t kSbFirstDataBlock = 20;
inline constexpr size_t kSbLogBlockSize = 24;
inline constexpr size_t kSbBlocksPerGroup = 32;
inline constexpr size_t kSbInodesPerGroup = 40;
inline constexpr size_t kSbMountTime = 44;
inline constexpr size_t kSbWriteTime = 48;
inline constexpr size_t kSbMagic = 56;
inline constexpr size_t kSbLastCheck = 64;
inline constexpr size_t kSbRevLevel = 76;
inline constexpr size_t kSbFirstInode = 84;
inline constexpr size_t kSbInodeSize = 88;
inline constexpr size_t kSbGroupNumber = 90;
inline constexpr size_t kSbFeatureIncompat = 96;
inline constexpr size_t kSbUuid = 104;
inline constexpr size_t kSbVolumeName = 120;
inline constexpr size_t kSbJournalInode = 224;

// Incompatible features whose structures this reader does not read.
inline constexpr uint32_t kIncompatMetaBg = 0x0010;
inline constexpr uint32_t kIncompatExtents = 0x0040;
inline constexpr uint32_t kIncompat64Bit = 0x0080;
inline constexpr uint32_t kIncompatFlexBg = 0x0200;
inline constexpr uint32_t kIncompatInlineData = 0x8000;

}  // namespace ext2fmt

class CExt2SuperBlock {
public:
    CExt2SuperBlock() { m_bytes.fill(0); }
    // The first 1024 bytes of bytes, as stored.
    explicit CExt2SuperBlock(const uint8_t* bytes);

    const uint8_t* Bytes() const { return m_bytes.data(); }
    uint8_t* MutableBytes() { return m_bytes.data(); }

    uint32_t InodeCount() const { return U32(ext2fmt::kSbInodeCount); }
    uint32_t BlockCount() const { return U32(ext2fmt::kSbBlockCount); }
    uint32_t FirstDataBlock() const { return U32(ext2fmt::kSbFirstDataBlock); }
    uint32_t LogBlockSize() const { return U32(ext2fmt::kSbLogBlockSize); }
    // 1024 << log block size; 0 when that is no size a block can have.
    uint32_t BlockSize() const;
    uint32_t SectorsPerBlock() const { return BlockSize() / 512; }
    uint32_t BlocksPerGroup() const { return U32(ext2fmt::kSbBlocksPerGroup); }
    uint32_t InodesPerGroup() const { return U32(ext2fmt::kSbInodesPerGroup); }
    uint16_t Magic() const { return U16(ext2fmt::kSbMagic); }
    uint32_t RevLevel() const { return U32(ext2fmt::kSbRevLevel); }
    uint32_t FirstInode() const { return U32(ext2fmt::kSbFirstInode); }
    uint16_t InodeSize() const { return U16(ext2fmt::kSbInodeSize); }
    uint16_t GroupNumber() const { return U16(ext2fmt::kSbGroupNumber); }
    uint32_t FeatureIncompat() const { return U32(ext2fmt::kSbFeatureIncompat); }
    uint32_t JournalInode() const { return U32(ext2fmt::kSbJournalInode); }
    bool IsExt3() const { return JournalInode() != 0; }
    // Up to the first NUL, never more than 16 bytes.
    std::string VolumeName() const;
    // (block count - first data block + blocks per group - 1) / blocks per group in 32 bits; 0 without groups.
    uint32_t GroupCount() const;
    // The partition start a copy found at sector implies (signed 64 bits; the primary copy gives sector - 2).
    int64_t ImpliedStart(int64_t sector) const;

    void SetGroupNumber(uint16_t group);

private:
    uint32_t U32(size_t offset) const;
    uint16_t U16(size_t offset) const;

    std::array<uint8_t, ext2fmt::kSuperBlockBytes> m_bytes;
};

// The copy every reader uses: revision 0 has 128-byte inodes and first inode 11; the first data block follows the
// block size; an inode count the groups cannot hold becomes the groups' count.
CExt2SuperBlock NormalizeSuperBlock(const CExt2SuperBlock& stored);
// The rules a superblock must pass before anything is sized from it.
bool ValidateSuperBlock(const CExt2SuperBlock& sb);
// Same file system: magic, geometry, inode layout and UUID.
bool SuperBlocksEqual(const CExt2SuperBlock& a, const CExt2SuperBlock& b);
// The names of the incompatible features set that this reader does not read ("extents, flex_bg"), or empty.
std::string UnreadExt2Features(const CExt2SuperBlock& sb);
