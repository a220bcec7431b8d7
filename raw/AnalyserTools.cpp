// The settings the analysers' walks are bounded by.
#include "AnalyserTools.h"

#include "engine/model/CScanSettings.h"

uint64_t MaxRawFileBytes() {
    const int64_t max = GetScanSettings()->maxRawFileSize;
    return max > 0 ? static_cast<uint64_t>(max) : 0;
}
