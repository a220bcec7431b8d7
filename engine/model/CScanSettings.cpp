// The process-wide scan settings with their defaults.
#include "CScanSettings.h"

#include "RawFileType.h"

CScanSettings::CScanSettings() {
    for (uint32_t code = 1; code <= kBuiltInTypeCount; ++code) selectedRawTypes.push_back(code);
}

CScanSettings* GetScanSettings() {
    static CScanSettings settings;
    return &settings;
}
