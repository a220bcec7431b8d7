// Reads a group's inode table a piece at a time, so a large table never needs one large buffer.
#include "CExt2InodeCursor.h"

#include <algorithm>

#include "CExt2FileSystem.h"

namespace {

constexpr uint32_t kPieceBytes = 256 * 1024;

}  // namespace

CExt2Inode CExt2InodeCursor::operator*() {
    CExt2Inode inode(m_fs);
    inode.Clear(m_number);
    if (m_fs == nullptr || m_number == 0) return inode;
    const uint32_t perGroup = m_fs->SuperBlock().InodesPerGroup();
    const uint32_t group = (m_number - 1) / perGroup;
    if (group >= m_fs->GroupCount()) return inode;
    const uint64_t bs = m_fs->BlockSize();
    const uint64_t isz = m_fs->InodeSize();
    const uint64_t byte = static_cast<uint64_t>((m_number - 1) % perGroup) * isz;
    const uint64_t pieceBlocks = kPieceBytes / bs;
    const uint64_t tableBlocks = (static_cast<uint64_t>(perGroup) * isz + bs - 1) / bs;
    const uint64_t pieceBlock = byte / bs / pieceBlocks * pieceBlocks;
    const uint64_t blocks = std::min(pieceBlocks, tableBlocks - pieceBlock);
    if (group != m_pieceGroup || pieceBlock != m_pieceBlock) {
        // Marked as held before the read: what cannot be read stays zeros (unused inodes) without asking the device
        // again, and one bad sector loses only the inodes on it.
        m_pieceGroup = group;
        m_pieceBlock = pieceBlock;
        m_piece.assign(blocks * bs, 0);
        m_fs->ReadBlocksKeepingReadable(m_piece.data(), m_fs->Descriptor(group).inodeTable + pieceBlock,
                                        static_cast<uint32_t>(blocks));
    }
    const uint64_t at = byte - pieceBlock * bs;
    if (at + ext2fmt::kInodeRecordBytes <= m_piece.size()) inode = CExt2Inode(m_fs, m_number, m_piece.data() + at);
    return inode;
}
