// One inode's 128-byte record (mode, size, times, block count, block pointers) with its number and name.
#pragma once

#include <array>
#include <cstdint>
#include <string>

class CExt2FileSystem;

namespace ext2fmt {

inline constexpr uint32_t kInodeRecordBytes = 128;
inline constexpr size_t kInMode = 0;
inline constexpr size_t kInSize = 4;
inline constexpr size_t kInAccessTime = 8;
inline constexpr size_t kInChangeTime = 12;
inline constexpr size_t kInModificationTime = 16;
inline constexpr size_t kInDeletionTime = 20;
inline constexpr size_t kInSectors = 28;
inline constexpr size_t kInFlags = 32;
inline constexpr size_t kInBlocks = 40;
inline constexpr uint32_t kBlockPointers = 15;
inline constexpr uint32_t kDirectBlocks = 12;
inline constexpr uint16_t kModeTypeMask = 0xF000;
inline constexpr uint16_t kModeDirectory = 0x4000;
// Kinds of inode that hold no file data: a symbolic link's target (in the block pointers when short), devices,
// FIFOs and sockets.
inline constexpr uint16_t kModeFifo = 0x1000;
inline constexpr uint16_t kModeCharDevice = 0x2000;
inline constexpr uint16_t kModeBlockDevice = 0x6000;
inline constexpr uint16_t kModeSymbolicLink = 0xA000;
inline constexpr uint16_t kModeSocket = 0xC000;
// Inode flags of mappings this reader does not follow: the block pointers then hold something else.
inline constexpr uint32_t kFlagExtents = 0x00080000;
inline constexpr uint32_t kFlagInlineData = 0x10000000;
inline constexpr size_t kMaxNameBytes = 255;

}  // namespace ext2fmt

class CExt2Inode {
public:
    explicit CExt2Inode(const CExt2FileSystem* fs) : m_fs(fs) { m_record.fill(0); }
    CExt2Inode(const CExt2FileSystem* fs, uint32_t number, const uint8_t* record);

    // Reads inode n (zeros when it has no place); read exceptions pass to the caller.
    void Load(uint32_t n);
    // Number n with a record of zeros: an inode that reads as unused.
    void Clear(uint32_t n) {
        m_number = n;
        m_record.fill(0);
    }

    const CExt2FileSystem* FileSystem() const { return m_fs; }
    uint32_t Number() const { return m_number; }
    const std::string& Name() const { return m_name; }
    // At most 255 bytes.
    void SetName(const std::string& name);

    uint16_t Mode() const { return U16(ext2fmt::kInMode); }
    bool IsDirectory() const { return (Mode() & ext2fmt::kModeTypeMask) == ext2fmt::kModeDirectory; }
    // A symbolic link, device node, FIFO or socket: nothing to recover, and block pointers never to follow.
    bool HoldsNoFileData() const;
    uint32_t SizeField() const { return U32(ext2fmt::kInSize); }
    uint32_t AccessTime() const { return U32(ext2fmt::kInAccessTime); }
    uint32_t ChangeTime() const { return U32(ext2fmt::kInChangeTime); }
    uint32_t ModificationTime() const { return U32(ext2fmt::kInModificationTime); }
    uint32_t DeletionTime() const { return U32(ext2fmt::kInDeletionTime); }
    uint32_t SectorCount() const { return U32(ext2fmt::kInSectors); }
    uint32_t Flags() const { return U32(ext2fmt::kInFlags); }
    uint32_t BlockPointer(uint32_t i) const { return i < ext2fmt::kBlockPointers ? U32(ext2fmt::kInBlocks + 4 * i) : 0; }
    // The block pointers hold an extent tree or inline data instead.
    bool UsesUnreadMapping() const { return (Flags() & (ext2fmt::kFlagExtents | ext2fmt::kFlagInlineData)) != 0; }

    // The size field, or for 0 the 512-byte block count × 512 (32 bits): a directory's length for the walk.
    uint32_t Size() const;
    bool HasValidBlocks() const;
    bool IsSparse() const;
    uint32_t BlockCount() const;

private:
    uint32_t U32(size_t offset) const;
    uint16_t U16(size_t offset) const;

    const CExt2FileSystem* m_fs;
    std::array<uint8_t, ext2fmt::kInodeRecordBytes> m_record;
    std::string m_name;
    uint32_t m_number = 0;
};
