// FH11: a fixed record header, the version text at 34, and a closing "Decode" record with a run of FF bytes.
#include "FileFH11Analyser.h"

#include <cstring>

#include "raw/AnalyserTools.h"

namespace {

constexpr uint8_t kFh11Header[16] = {0x1C, 0x01, 0x00, 0x00, 0x02, 0x00, 0x04, 0x1C,
                                     0x01, 0x14, 0x00, 0x02, 0x00, 0x14, 0x1C, 0x01};
constexpr size_t kFh11Version = 34;
constexpr char kFh11End[] = "Decode\0\xFF\xFF\xFF\xFF";

}  // namespace

bool FileFH11Analyser::Identify(SectorBytes sector, CRawFileInfo& hit) {
    if (!BytesMatchExactly(sector, 0, std::string_view(reinterpret_cast<const char*>(kFh11Header), sizeof kFh11Header)) ||
        !BytesMatchExactly(sector, kFh11Version, "11")) {
        return false;
    }
    hit.typeCode = typeCode;
    return true;
}

bool FileFH11Analyser::DetermineLength(CRawFileInfo& hit, IStorageDevice* device) {
    EndMarker marker{};
    marker.length = sizeof kFh11End - 1;
    std::memcpy(marker.text, kFh11End, marker.length);
    return FindEndMarker(hit, device, marker);
}
