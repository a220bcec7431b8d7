// Reads group descriptors and checks a table of them against the groups they describe.
#include "Ext2GroupDesc.h"

#include "platform/ByteReader.h"

namespace {

// Reduces each descriptor to its three block numbers and judges tables by these alone, either
// against the block range of the group or against a second table.
constexpr size_t kBlockBitmap = 0;
constexpr size_t kInodeBitmap = 4;
constexpr size_t kInodeTable = 8;

}  // namespace

Ext2GroupDesc ReadGroupDesc(const Ext2GroupTable& table, uint32_t index) {
    velta::ByteReader r(table.data(), table.size());
    const size_t at = static_cast<size_t>(index) * kGroupDescBytes;
    return {r.le32(at + kBlockBitmap), r.le32(at + kInodeBitmap), r.le32(at + kInodeTable)};
}

// Rounds up: 16 groups take 512 bytes and 1 sector, 17 groups take 544 bytes and 2 sectors.
uint64_t DescriptorTableSectors(uint32_t groups) { return (static_cast<uint64_t>(groups) * kGroupDescBytes + 511) / 512; }

bool ValidateGroupDescriptors(const Ext2GroupTable& table, uint32_t groups, uint32_t firstDataBlock,
                              uint32_t blocksPerGroup) {
    if (table.size() < static_cast<uint64_t>(groups) * kGroupDescBytes) return false;
    for (uint32_t i = 0; i < groups; ++i) {
        // With firstDataBlock 1 and 8192 blocks per group, group 1 runs from 8193 up to, not
        // including, 16385. The 64-bit product keeps high group numbers from wrapping.
        const uint64_t first = firstDataBlock + static_cast<uint64_t>(i) * blocksPerGroup;
        const uint64_t end = first + blocksPerGroup;
        const Ext2GroupDesc d = ReadGroupDesc(table, i);
        for (uint32_t block : {d.blockBitmap, d.inodeBitmap, d.inodeTable}) {
            if (block < first || block >= end) return false;
        }
    }
    return true;
}

// Other bytes of the descriptors may differ without making the tables unequal.
bool FindRepeatedDescriptorTable(const Ext2GroupTable& a, const Ext2GroupTable& b, uint32_t groups) {
    for (uint32_t i = 0; i < groups; ++i) {
        const Ext2GroupDesc x = ReadGroupDesc(a, i), y = ReadGroupDesc(b, i);
        if (x.blockBitmap != y.blockBitmap || x.inodeBitmap != y.inodeBitmap || x.inodeTable != y.inodeTable)
            return false;
    }
    return true;
}
