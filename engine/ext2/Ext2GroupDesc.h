// The Ext2/Ext3 group descriptor (32 bytes) and the checks on a table of them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/GcHeap.h"

inline constexpr uint32_t kGroupDescBytes = 32;

// A table of descriptors as read from a disk, held in the collector's memory.
using Ext2GroupTable = velta::GcVector<uint8_t>;

struct Ext2GroupDesc {
    uint32_t blockBitmap = 0;
    uint32_t inodeBitmap = 0;
    uint32_t inodeTable = 0;
};

// Descriptor index of table (G × 32 bytes); zeros past its end.
Ext2GroupDesc ReadGroupDesc(const Ext2GroupTable& table, uint32_t index);
// Sectors a table of groups descriptors takes: ceil(groups × 32 / 512).
uint64_t DescriptorTableSectors(uint32_t groups);
// Each group's bitmaps and the first block of its inode table lie inside the group.
bool ValidateGroupDescriptors(const Ext2GroupTable& table, uint32_t groups, uint32_t firstDataBlock,
                              uint32_t blocksPerGroup);
// The three block numbers of every one of the groups descriptors are equal.
bool FindRepeatedDescriptorTable(const Ext2GroupTable& a, const Ext2GroupTable& b, uint32_t groups);
