// The RAW searcher driven block by block as the deep scan drives it: every analyser on every sector, hits kept
// pending until the ring holds their bytes, unreadable sectors inside the ring. Input: the block size in sectors
// (1 byte), the first unreadable sector and their count (1 byte each), then the device.
#include <cstdint>
#include <string>
#include <vector>

#include "FuzzSeeds.h"
#include "engine/model/CRawFileInfo.h"
#include "engine/search/SearchStats.h"
#include "raw/CRAWSearchController.h"
#include "tests/support/MemoryDevice.h"

namespace {

constexpr size_t kHeader = 3;
constexpr size_t kMaxDeviceBytes = 512 * 1024;

std::string Jpeg(size_t bodyBytes) {
    return std::string("\xFF\xD8\xFF\xE0\x00\x10JFIF\x00\x01\x01\x00\x00\x01\x00\x01\x00\x00", 20) +
           std::string(bodyBytes, '\x33') + "\xFF\xD9";
}

}  // namespace

std::vector<std::string> VeltaFuzzSeeds() {
    std::string device(200 * 512, '\0');
    device.replace(3 * 512, 3000, Jpeg(2978));                                   // crosses two blocks
    device.replace(40 * 512, 1000, Jpeg(978));
    const std::string zip = std::string("PK\x03\x04", 4) + std::string(26, '\0') + "a.txt";
    device.replace(90 * 512, zip.size(), zip);
    device.replace(120 * 512, 8, "%PDF-1.4");
    device.replace(121 * 512, 6, "%%EOF\n");
    return {std::string("\x08\x00\x00", 3) + device, std::string("\x10\x05\x02", 3) + device};
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < kHeader) return 0;
    const uint32_t step = 1 + data[0] % 64;
    MemoryDevice device(data + kHeader, std::min(size - kHeader, kMaxDeviceBytes));
    if (data[2] != 0) device.AddBadSectors(data[1], data[2] % 16);
    CRawFileInfoList hits;
    {
        CRAWSearchController search;
        search.SetDevice(&device);
        search.SetStepSectors(static_cast<int>(step));
        search.SetRawFileInfoList(&hits);
        if (search.Prepare()) {
            SearchStats stats;
            const uint64_t total = device.GetTotalSectors();
            for (uint64_t first = 0; first < total; first += step) {
                search.AnalyzeSectors(first, std::min<uint64_t>(step, total - first), &stats);
            }
            search.EndSearch();
        }
    }
    return 0;
}
