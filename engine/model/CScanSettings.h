// The options that steer scanning and carving: one record per process, defaults at first use, never stored.
#pragma once

#include <cstdint>
#include <vector>

struct CScanSettings {
    uint32_t useBootRecords = 1;
    uint32_t usePartitionTables = 0;
    uint32_t extensiveVolumesSearch = 0;
    uint32_t fatCheckDate = 1;
    uint32_t fatCheckTime = 1;
    uint32_t fatHiddenOption = 1;
    uint32_t useFirstFatCopy = 1;
    uint32_t useSecondFatCopy = 1;
    uint32_t ntfsFilesForVolumeSize = 1;
    uint32_t useMftFile = 1;
    uint32_t mftFilesOnly = 0;
    uint32_t reserved = 0;
    uint32_t recoverRaw = 1;
    uint32_t rawOnly = 0;
    int64_t maxRawFileSize = 524288000;
    std::vector<uint32_t> selectedRawTypes;  // the built-in codes 1 to 84 at first

    CScanSettings();
};

CScanSettings* GetScanSettings();
