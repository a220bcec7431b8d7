// Follows an inode's block pointers, one cached indirect block per level.
#include "CExt2BlockMap.h"

#include "CExt2FileSystem.h"
#include "Ext2Errors.h"
#include "platform/ByteReader.h"

using namespace ext2fmt;

namespace {

// Slots in the inode's pointer array, following the 12 direct pointers 0 to 11.
constexpr uint32_t kSingleIndirect = 12;
constexpr uint32_t kDoubleIndirect = 13;
constexpr uint32_t kTripleIndirect = 14;

}  // namespace

// Returns 0 for a hole or an invalid block number, leaving the cached block in place.
uint32_t CExt2BlockMap::Entry(Level& level, uint64_t block, uint32_t entry) {
    const CExt2FileSystem* fs = m_inode.FileSystem();
    if (block == 0 || !fs->IsValidBlock(block)) return 0;
    if (level.bytes.empty() || level.block != block) {
        // The zeros and the block number are set before the read, so a failed block counts as
        // cached and is not read again while it stays in its level.
        level.bytes.assign(fs->BlockSize(), 0);
        level.block = block;
        // A block that cannot be read stays zeros and maps nothing.
        RunExt2Step([&] { fs->ReadBlocks(level.bytes.data(), block, 1); }, false);
    }
    velta::ByteReader r(level.bytes.data(), level.bytes.size());
    return r.le32(static_cast<size_t>(entry) * 4);
}

// Each branch subtracts the range before it. With 1024-byte blocks p is 256, so index 1000 becomes
// 732 in the double indirect range: entry 2 of the top block, then entry 220 of the leaf.
uint64_t CExt2BlockMap::GetBlock() {
    const CExt2FileSystem* fs = m_inode.FileSystem();
    if (fs == nullptr) return 0;
    const uint64_t p = fs->BlockSize() / 4;
    uint64_t i = m_index;
    uint64_t b = 0;
    if (i < kDirectBlocks) {
        b = m_inode.BlockPointer(static_cast<uint32_t>(i));
    } else if ((i -= kDirectBlocks) < p) {
        b = Entry(m_levels[0], m_inode.BlockPointer(kSingleIndirect), static_cast<uint32_t>(i));
    } else if ((i -= p) < p * p) {
        const uint64_t leaf = Entry(m_levels[1], m_inode.BlockPointer(kDoubleIndirect), static_cast<uint32_t>(i / p));
        b = Entry(m_levels[0], leaf, static_cast<uint32_t>(i % p));
    } else {
        i -= p * p;
        // Past the reach of the triple indirect block nothing is mapped.
        if (i / (p * p) >= p) return 0;
        const uint64_t mid = Entry(m_levels[2], m_inode.BlockPointer(kTripleIndirect), static_cast<uint32_t>(i / (p * p)));
        const uint64_t leaf = Entry(m_levels[1], mid, static_cast<uint32_t>((i % (p * p)) / p));
        b = Entry(m_levels[0], leaf, static_cast<uint32_t>(i % p));
    }
    return fs->IsValidBlock(b) ? b : 0;
}

// A hole gives block 0; a block that cannot be read gives its number with null data. The data
// pointer refers to m_data and is overwritten by the next call.
CExt2BlockMap::Current CExt2BlockMap::ReadCurrent() {
    const uint64_t block = GetBlock();
    if (block == 0) return {};
    const CExt2FileSystem* fs = m_inode.FileSystem();
    const uint32_t bs = fs->BlockSize();
    if (m_data.size() != bs) m_data.assign(bs, 0);
    // A directory block with a sector that cannot be read still gives the entries before it.
    if (!RunExt2Step([&] { fs->ReadBlocksKeepingReadable(m_data.data(), block, 1); }, false)) return {nullptr, 0, block};
    uint32_t length = bs;
    const uint32_t tail = m_inode.SizeField() % bs;
    // For a 2500-byte file in 1024-byte blocks, index 1 gives 1024 bytes and index 2 gives 452.
    if (static_cast<uint64_t>(m_inode.Size()) < static_cast<uint64_t>(bs) * (m_index + 1ull) && tail != 0) length = tail;
    return {m_data.data(), length, block};
}
