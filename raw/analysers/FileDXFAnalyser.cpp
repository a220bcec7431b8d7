// DXF: group code 0 "SECTION", group code 2 "HEADER" as the first four lines; the last line is "EOF".
#include "FileDXFAnalyser.h"

#include <cstring>

#include "raw/AnalyserTools.h"

namespace {

constexpr std::string_view kDxfStart = "  0\r\nSECTION\r\n  2\r\nHEADER\r\n";
constexpr std::string_view kDxfEnd = "EOF\r\n";

}  // namespace

bool FileDXFAnalyser::Identify(SectorBytes sector, CRawFileInfo& hit) {
    if (!BytesMatchExactly(sector, 0, kDxfStart)) return false;
    hit.typeCode = typeCode;
    return true;
}

// A drawing without the "EOF" line gets the length the search gives at the settings' limit.
bool FileDXFAnalyser::DetermineLength(CRawFileInfo& hit, IStorageDevice* device) {
    EndMarker marker{};
    marker.length = static_cast<uint32_t>(kDxfEnd.size());
    std::memcpy(marker.text, kDxfEnd.data(), kDxfEnd.size());
    return FindEndMarker(hit, device, marker);
}
