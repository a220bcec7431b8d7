// The analysers' record-size tools over a sector of disk data, as a length walk hands them a window pointer.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "FuzzSeeds.h"
#include "raw/AnalyserTools.h"

std::vector<std::string> VeltaFuzzSeeds() {
    std::string zip("PK\x03\x04\x14\x00\x00\x00\x08\x00", 10);
    zip.resize(64, '\0');
    std::string rar("\x52\x61\x74\x90\x00\x28\x00\x10\x00\x00\x00\x20\x00\x00\x00\x02", 16);
    rar.resize(64, '\0');
    std::string gz("\x1f\x8b\x08\x00\x00\x00\x00\x00\x00\x03", 10);
    return {zip, rar, gz};
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // A window pointer always has at least 512 readable bytes behind it.
    uint8_t sector[512] = {};
    std::memcpy(sector, data, size < sizeof sector ? size : sizeof sector);
    uint64_t length = 0;
    uint32_t low = 0, high = 0;
    GetZipRecordLength(sector, length);
    IsZipRecord(sector);
    for (int available : {0, 6, 7, 13, 16, 39, 40, static_cast<int>(size < 512 ? size : 512)}) {
        const std::span<const uint8_t> block(sector, static_cast<size_t>(available));
        IsRarBlockValid(block);
        GetRarBlockLength(block, low, high);
    }
    IsRarFileBlockValid(sector);
    IsGzipHeader(sector);
    Crc32Update(data, static_cast<uint32_t>(size));
    return 0;
}
