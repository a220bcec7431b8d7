// JPEG: walks the marker segments to the first start-of-scan of a baseline frame, then looks for FF D9.
#include "FileJPGAnalyser.h"

#include "platform/AsciiCase.h"
#include "raw/AnalyserTools.h"
#include "raw/SectorWindowReader.h"

namespace {

constexpr uint8_t kSof0 = 0xC0, kSos = 0xDA, kFill = 0xFF, kEoi = 0xD9;
// A segment: FF, its marker, then a 16-bit big-endian length that counts itself but not the marker.
constexpr size_t kSegmentMarker = 1, kSegmentLength = 2;
// The frame header of SOF0 and the component count of SOS, after the segment length.
constexpr size_t kFramePrecision = 4, kFrameHeight = 5, kFrameWidth = 7, kFrameComponents = 9;
constexpr size_t kScanComponents = 4;
constexpr uint8_t kBaselinePrecision = 8;
constexpr uint8_t kColourComponents = 3;

bool HasIdentifier(velta::ByteReader& head, std::string_view identifier) {
    return velta::BytesMatchIgnoringAsciiCase(head.span(), kJpegIdentifierOffset, identifier);
}

}  // namespace

bool FileJPGAnalyser::HeaderMatches(SectorBytes sector, uint32_t /*type*/, uint64_t /*fileSize*/) {
    return IsJpegStart(sector);
}

bool FileJPGAnalyser::Identify(SectorBytes sector, CRawFileInfo& hit) {
    if (!IsJpegStart(sector)) return false;
    hit.typeCode = typeCode;
    return true;
}

bool FileJPGAnalyser::DetermineLength(CRawFileInfo& hit, IStorageDevice* device) {
    SectorWindowReader reader(device, hit.startSector);
    std::optional<velta::ByteReader> head = reader.GetAt(0);
    if (!head) return false;
    if (HasIdentifier(*head, "JFIF")) return WalkJfif(hit, reader);
    if (HasIdentifier(*head, "Exif")) return WalkExif(hit, reader);
    return WalkPlain(hit, reader);
}

bool FileJPGAnalyser::WalkJfif(CRawFileInfo& hit, SectorWindowReader& reader) {
    std::optional<velta::ByteReader> head = reader.GetAt(0);
    if (!head || !BytesMatchExactly(head->span(), kJpegIdentifierOffset, "JFIF")) return false;
    return Walk(hit, reader, true);
}

bool FileJPGAnalyser::WalkExif(CRawFileInfo& hit, SectorWindowReader& reader) {
    std::optional<velta::ByteReader> head = reader.GetAt(0);
    if (!head || !HasIdentifier(*head, "Exif")) return false;
    return Walk(hit, reader, false);
}

bool FileJPGAnalyser::WalkPlain(CRawFileInfo& hit, SectorWindowReader& reader) { return Walk(hit, reader, true); }

bool FileJPGAnalyser::Walk(CRawFileInfo& hit, SectorWindowReader& reader, bool needThreeComponents) {
    const uint64_t maxBytes = MaxRawFileBytes();
    std::optional<velta::ByteReader> at = reader.GetAt(0);
    if (!at || at->u8(2) != 0xFF) return false;
    uint8_t marker = at->u8(kJpegFirstMarkerOffset);
    uint64_t p = 2;
    bool haveFrame = false;
    uint32_t width = 0, height = 0;
    // Every segment moves p on by at least two bytes, so the bound on p also bounds the loop.
    for (;;) {
        at = reader.GetAt(p);
        if (!at) return false;
        uint32_t length = 0;
        bool last = false;
        if (marker == kSof0) {
            length = at->be16(kSegmentLength);
            if (at->u8(kFramePrecision) != kBaselinePrecision) return false;
            height = at->be16(kFrameHeight);
            width = at->be16(kFrameWidth);
            if (needThreeComponents && at->u8(kFrameComponents) != kColourComponents) return false;
            haveFrame = true;
        } else if (marker == kSos) {
            if (!haveFrame) return false;
            length = at->be16(kSegmentLength);
            if (needThreeComponents && at->u8(kScanComponents) != kColourComponents) return false;
            last = true;
        } else if (marker != kFill) {
            length = at->be16(kSegmentLength);
        }
        p += length + 2;
        if (p > maxBytes) return false;
        at = reader.GetAt(p);
        if (!at) return false;
        if (last) break;
        marker = at->u8(kSegmentMarker);
    }

    // The end-of-image search: positions p + 0 to p + limit, the limit in 32 bits as the frame gives it.
    uint64_t limit = static_cast<uint32_t>(width * height * 3u);
    if (limit > maxBytes - p) limit = maxBytes - p;
    uint64_t i = 0;
    while (i <= limit) {
        const std::span<const uint8_t> q = reader.GetSpan(p + i);
        if (q.empty()) {
            // Damage or the end of what can be read: the file ends with the last byte there is.
            hit.size = p + i;
            return true;
        }
        const uint64_t windowLeft = kRawWindowBytes - (p + i) % kRawWindowBytes;
        uint64_t n = limit - i + 1;
        if (n > windowLeft) n = windowLeft;
        if (n > q.size()) n = q.size();
        // A marker whose second byte lies past the delivered bytes is no marker: those bytes read as zeros.
        for (uint64_t k = 0; k < n; ++k) {
            if (q[k] == 0xFF && k + 1 < q.size() && q[k + 1] == kEoi) {
                hit.size = p + i + k + 2;
                return true;
            }
        }
        i += n;
    }
    hit.size = p + limit + 2;
    return true;
}
