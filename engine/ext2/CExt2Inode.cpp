// Loads an inode record and answers the size and block questions the tree builder asks.
#include "CExt2Inode.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "CExt2FileSystem.h"
#include "platform/ByteReader.h"

using namespace ext2fmt;

// Keeps a private copy of one 128-byte inode record and decodes it on demand. The record comes
// from the caller's buffer or from Load, which asks the file system for the inode's place and
// reads it from the device. The size and block questions then work on that copy through U32 and
// U16, and those that need the block size or the volume's limits also need m_fs, so they answer
// false or 0 without it.
CExt2Inode::CExt2Inode(const CExt2FileSystem* fs, uint32_t number, const uint8_t* record) : m_fs(fs), m_number(number) {
    std::memcpy(m_record.data(), record, kInodeRecordBytes);
}

uint32_t CExt2Inode::U32(size_t offset) const {
    velta::ByteReader r(m_record.data(), m_record.size());
    return r.le32(offset);
}

uint16_t CExt2Inode::U16(size_t offset) const {
    velta::ByteReader r(m_record.data(), m_record.size());
    return r.le16(offset);
}

void CExt2Inode::SetName(const std::string& name) { m_name = name.substr(0, kMaxNameBytes); }

void CExt2Inode::Load(uint32_t n) {
    m_number = n;
    // Zeroed before anything can fail: an inode without a place, or a read that throws, leaves
    // mode 0 and not the previous record.
    m_record.fill(0);
    uint64_t block = 0;
    uint32_t offset = 0;
    if (m_fs == nullptr || !m_fs->GetInodeLocation(n, block, offset)) return;
    // Only the sectors of this inode: an unreadable sector of its block costs the inodes on it, not this one.
    const uint32_t firstSector = offset / 512;
    // The end is capped at the block, since the read must stay inside it. Offset 1152 gives first
    // and last sector 2, and the record starts 128 bytes into the buffer.
    const uint32_t lastSector =
        static_cast<uint32_t>(std::min<uint64_t>(offset + kInodeRecordBytes, m_fs->BlockSize()) - 1) / 512;
    std::vector<uint8_t> bytes(static_cast<size_t>(lastSector - firstSector + 1) * 512, 0);
    m_fs->ReadSectorsOfBlock(bytes.data(), block, firstSector, lastSector - firstSector + 1);
    const size_t at = offset % 512;
    std::memcpy(m_record.data(), bytes.data() + at, std::min<size_t>(kInodeRecordBytes, bytes.size() - at));
}

uint32_t CExt2Inode::Size() const {
    const uint32_t size = SizeField();
    return size != 0 ? size : SectorCount() * 512u;
}

bool CExt2Inode::HoldsNoFileData() const {
    switch (Mode() & ext2fmt::kModeTypeMask) {
    case ext2fmt::kModeFifo: case ext2fmt::kModeCharDevice: case ext2fmt::kModeBlockDevice:
    case ext2fmt::kModeSymbolicLink: case ext2fmt::kModeSocket: return true;
    default: return false;
    }
}

bool CExt2Inode::HasValidBlocks() const {
    if (Mode() == 0 || m_fs == nullptr) return false;
    // Only whole blocks of the size count, up to the 12 direct pointers and the single indirect
    // one: 5000 bytes in 4096-byte blocks check one pointer. A hole (0) passes.
    const uint32_t n = std::min<uint32_t>(13, SizeField() / m_fs->BlockSize());
    for (uint32_t i = 0; i < n; ++i) {
        if (!m_fs->IsValidBlock(BlockPointer(i))) return false;
    }
    return true;
}

bool CExt2Inode::IsSparse() const { return m_fs != nullptr && SectorCount() < SizeField() / m_fs->BlockSize(); }

uint32_t CExt2Inode::BlockCount() const {
    if (m_fs == nullptr) return 0;
    const uint32_t bySize = SizeField() / m_fs->BlockSize();
    return SectorCount() < bySize ? bySize : SectorCount() / m_fs->SectorsPerBlock();
}
