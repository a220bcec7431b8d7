// MDB: the Jet header page, then every page whose type byte is a database page type (0 to 5, or a byte of 0x80 and
// above, taken as signed). Jet 3 pages are 2 KiB; Jet 4 and the engines after it write 4 KiB pages.
#include "FileMDBAnalyser.h"

#include <cstring>

#include "raw/AnalyserTools.h"
#include "raw/SectorWindowReader.h"

namespace {

constexpr uint8_t kJetHeader[20] = {0x00, 0x01, 0x00, 0x00, 'S', 't', 'a', 'n', 'd', 'a',
                                    'r',  'd',  ' ',  'J',  'e', 't', ' ', 'D', 'B', 0x00};
constexpr size_t kEngineVersion = 0x14;
constexpr uint8_t kJet3Version = 0;
constexpr uint64_t kJet3PageBytes = 2048, kLaterPageBytes = 4096;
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
    std::optional<velta::ByteReader> header = reader.GetAt(0);
    if (!header) return false;
    const uint64_t pageBytes = header->u8(kEngineVersion) == kJet3Version ? kJet3PageBytes : kLaterPageBytes;
    uint64_t pos = pageBytes;
    // The end of what can be read ends the walk; a walk cut by the scan's ring is measured again later.
    for (uint64_t pages = 0; pos <= max; ++pages) {
        if (pages % kPumpEvery == 0) PumpOneWindowMessage();
        std::optional<velta::ByteReader> page = reader.GetAt(pos);
        if (!page || static_cast<int8_t>(page->u8(0)) > kLastPageType) break;
        pos += pageBytes;
        if (pos >= kWalkLimit) break;
    }
    hit.size = pos;
    return true;
}
