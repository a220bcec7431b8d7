// A partition the lost-partition search found: a plain record that receivers copy whole.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/model/FileSystemType.h"

class CBasicPartitionDevice;

struct FoundPartition {
    static constexpr size_t kLabelBytes = 100;

    uint64_t start = 0;    // first sector on the disk
    uint64_t sectors = 0;  // 512-byte sectors
    uint32_t fileSystemType = kFsUnknown;
    char label[kLabelBytes] = {};  // zero-filled; empty when none was found
    // A window over the partition on the disk, new for every hit; the copy the receiver keeps owns it.
    CBasicPartitionDevice* partitionDevice = nullptr;
};
