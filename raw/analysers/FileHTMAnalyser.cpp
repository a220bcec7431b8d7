// HTML: the closing root tag within the first MiB ends the file, with the line end after it.
#include "FileHTMAnalyser.h"

#include "FileUnicodeHTMAnalyser.h"
#include "raw/AnalyserTools.h"
#include "storage/device/IStorageDevice.h"

namespace {

constexpr EndMarker kClosingRootTag = {"</HTML>", 7, 0x100000, true};

}  // namespace

bool FileHTMAnalyser::HeaderMatches(SectorBytes sector, uint32_t /*type*/, uint64_t /*fileSize*/) {
    return IsHtmlStart(sector);
}

bool FileHTMAnalyser::Identify(SectorBytes sector, CRawFileInfo& hit) {
    if (!IsHtmlStart(sector)) return false;
    hit.typeCode = typeCode;
    return true;
}

bool FileHTMAnalyser::DetermineLength(CRawFileInfo& hit, IStorageDevice* device) {
    // Both HTML analysers carry one class code, so the "Raw Files" tree measures UTF-16 hits here too: an 8-bit
    // search finds no closing tag in them and would cut every one to the limit.
    uint8_t first[kSectorSize];
    if (device == nullptr || !device->ReadSectors(first, hit.startSector, 1)) return false;
    if (IsUtf16HtmlStart(first)) return MeasureUtf16Html(hit, device);
    return FindEndMarker(hit, device, kClosingRootTag);
}
