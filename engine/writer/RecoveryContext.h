// One recovery call's view of its source: where progress goes, the device, the current file's geometry.
#pragma once

#include <cstdint>

#include "NtfsValueReaders.h"

class IFileRecoverCallback;
class IStorageDevice;

inline constexpr int kRecoverDone = 0;
inline constexpr int kRecoverFailed = 1;
inline constexpr int kRecoverCancelled = 2;

// Filled from each file's geometry before its runs are read.
struct RecoveryContext {
    IFileRecoverCallback* callback = nullptr;
    IStorageDevice* device = nullptr;
    int64_t cluster0Sector = 0;
    uint32_t sectorsPerCluster = 1;
    NtfsValueReaders readers{};
};
