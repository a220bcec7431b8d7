// MDB: the Jet header page, then every 2048-byte page whose type byte is a database page type (0 to 5, or a byte
// of 0x80 and above, taken as signed).
#include "FileMDBAnalyser.h"

#include <cstring>

#include "raw/AnalyserTools.h"
#include "raw/SectorWindowReader.h"

namespace {

constexpr uint8_t kJetHeader[20] = {0x00, 0x01, 0x00, 0x00, 'S', 't', 'a', 'n', 'd', 'a',
                                    'r',  'd',  ' ',  'J',  'e', 't', ' ', 'D', 'B', 0x00};
constexpr uint64_t kPageBytes = 2048;
constexpr int8_t kLastPageType = 5;
constexpr uint64_t kWalkLimit = 0x6400000;  // 100 MiB
constexpr uint64_t kPumpEvery = 10;

}  // namespace

bool FileMDBAnalyser::Identify(SectorBytes sector, CRawFileInfo& hit) {
    if (std::memcmp(sector.data(), kJetHeader, sizeof kJetHeader) != 0) return false;
    hit.typeCode = typeCode;
    return true;
}

bool FileMDBAnalyser::DetermineLength(CRawFileInfo& hit, IStorageDevice* device) {
    const uint64_t max = MaxRawFileBytes();
    SectorWindowReader reader(device, hit.startSector);
    uint64_t pos = kPageBytes;
    // The end of what can be read ends the walk; a walk cut by the scan's ring is measured again later.
    for (uint64_t pages = 0; pos <= max; ++pages) {
        if (pages % kPumpEvery == 0) PumpOneWindowMessage();
        std::optional<velta::ByteReader> page = reader.GetAt(pos);
        if (!page || static_cast<int8_t>(page->u8(0)) > kLastPageType) break;
        pos += kPageBytes;
        if (pos >= kWalkLimit) break;
    }
    hit.size = pos;
    return true;
}
