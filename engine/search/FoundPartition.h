// A partition the lost-partition search found: a plain record that receivers copy whole.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "engine/model/FileSystemType.h"
#include "storage/device/CBasicPartitionDevice.h"

struct FoundPartition {
    static constexpr size_t kLabelBytes = 100;

    uint64_t start = 0;    // first sector on the disk
    uint64_t sectors = 0;  // 512-byte sectors
    uint32_t fileSystemType = kFsUnknown;
    char label[kLabelBytes] = {};  // zero-filled; empty when none was found
    // A window over the partition on the disk, new for every hit; the copy the receiver keeps owns it.
    CBasicPartitionDevice* partitionDevice = nullptr;
};

// Frees a found partition together with the partition window it owns.
struct FoundPartitionDeleter {
    void operator()(FoundPartition* found) const {
        if (found == nullptr) return;
        delete found->partitionDevice;
        delete found;
    }
};
// A found partition and its window, owned as one.
using FoundPartitionPtr = std::unique_ptr<FoundPartition, FoundPartitionDeleter>;
