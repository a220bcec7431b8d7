// JPEG: walks the marker segments to the first start-of-scan of any frame, then the scans to FF D9.
#include "FileJPGAnalyser.h"

#include <algorithm>
#include <cstring>

#include "platform/AsciiCase.h"
#include "raw/AnalyserTools.h"
#include "raw/SectorWindowReader.h"

namespace {

constexpr uint8_t kSof0 = 0xC0, kSos = 0xDA, kFill = 0xFF, kEoi = 0xD9;
// Markers of the segments that may stand between two scans of a frame: tables, the restart interval, the next
// scan's header, and the line count after the first scan.
constexpr uint8_t kDht = kJpegHuffmanTable, kDac = kJpegArithmeticConditioning, kDqt = kJpegQuantisationTable,
                  kDnl = 0xDC, kDri = kJpegRestartInterval;
// SOF3, 7, 11 and 15, the lossless frames, end in these two bits.
constexpr uint8_t kLosslessFrameBits = 0x03;
// A segment: FF, its marker, then a 16-bit big-endian length that counts itself but not the marker.
constexpr size_t kSegmentMarker = 1, kSegmentLength = 2, kSegmentBody = 4;
// The frame header of a SOFn and the component count of SOS, after the segment length.
constexpr size_t kFramePrecision = 4, kFrameHeight = 5, kFrameWidth = 7, kFrameComponents = 9;
constexpr size_t kScanComponents = 4;
constexpr uint8_t kBaselinePrecision = 8, kExtendedPrecision = 12, kLosslessLeastPrecision = 2,
                  kLosslessMostPrecision = 16;
// Greyscale frames hold one component, YCbCr three, CMYK and YCCK four; a scan codes some or all of them.
constexpr uint8_t kMostFrameComponents = 4;
// Table layouts: a Huffman table is its class and slot, 16 code counts and the values; a quantisation table its
// precision and slot, then 64 values of 8 or 16 bits; an arithmetic conditioning entry two bytes.
constexpr size_t kHuffmanCounts = 16, kQuantValues = 64, kConditioningEntry = 2;
constexpr uint32_t kMostHuffmanValues = 256;
constexpr uint8_t kMostTableSlot = 3, kMostTableClass = 1, kMostQuantPrecision = 1;
constexpr uint32_t kMostScanComponents = 4, kScanFixedBytes = 6, kScanComponentBytes = 2;
constexpr uint32_t kLineCountLength = 4, kRestartIntervalLength = 4;
constexpr uint8_t kMostSpectralIndex = 63, kMostApproximationBit = 13;

bool HasIdentifier(velta::ByteReader& head, std::string_view identifier) {
    return velta::BytesMatchIgnoringAsciiCase(head.span(), kJpegIdentifierOffset, identifier);
}

// Baseline frames hold 8-bit samples, extended and progressive ones 8 or 12, lossless ones (SOF3, 7, 11, 15) 2 to 16.
bool PrecisionFits(uint8_t marker, uint8_t precision) {
    if (marker == kSof0) return precision == kBaselinePrecision;
    if ((marker & kLosslessFrameBits) == kLosslessFrameBits) {
        return precision >= kLosslessLeastPrecision && precision <= kLosslessMostPrecision;
    }
    return precision == kBaselinePrecision || precision == kExtendedPrecision;
}

// A byte of two 4-bit fields (a table's class and slot, say), each at most its bound.
bool NibblesAtMost(uint8_t byte, uint8_t high, uint8_t low) { return (byte >> 4) <= high && (byte & 0x0F) <= low; }

// The body of a segment between scans holds what its marker says, filling its length exactly.
bool BodyFits(uint8_t marker, std::span<const uint8_t> body) {
    size_t at = 0;
    switch (marker) {
    case kDht:
        while (at < body.size()) {
            if (!NibblesAtMost(body[at], kMostTableClass, kMostTableSlot)) return false;
            if (body.size() - at < 1 + kHuffmanCounts) return false;
            uint32_t values = 0;
            for (size_t k = 0; k < kHuffmanCounts; ++k) values += body[at + 1 + k];
            if (values > kMostHuffmanValues) return false;
            at += 1 + kHuffmanCounts + values;
        }
        return at == body.size() && !body.empty();
    case kDqt:
        while (at < body.size()) {
            if (!NibblesAtMost(body[at], kMostQuantPrecision, kMostTableSlot)) return false;
            at += 1 + kQuantValues * (1u + (body[at] >> 4));
        }
        return at == body.size() && !body.empty();
    case kDac:
        if (body.empty() || body.size() % kConditioningEntry != 0) return false;
        for (; at < body.size(); at += kConditioningEntry) {
            if (!NibblesAtMost(body[at], kMostTableClass, kMostTableSlot)) return false;
        }
        return true;
    case kDri:
        return body.size() + 2 == kRestartIntervalLength;
    case kDnl:
        return body.size() + 2 == kLineCountLength;
    case kSos: {
        const uint32_t components = body.empty() ? 0 : body[0];
        if (components == 0 || components > kMostScanComponents) return false;
        if (body.size() + 2 != kScanFixedBytes + kScanComponentBytes * components) return false;
        const size_t spectral = 1 + kScanComponentBytes * components;
        for (size_t k = 2; k < spectral; k += kScanComponentBytes) {
            if (!NibblesAtMost(body[k], kMostTableSlot, kMostTableSlot)) return false;
        }
        return body[spectral] <= kMostSpectralIndex && body[spectral + 1] <= kMostSpectralIndex &&
               NibblesAtMost(body[spectral + 2], kMostApproximationBit, kMostApproximationBit);
    }
    default:
        return false;
    }
}

bool MayStandBetweenScans(uint8_t marker) {
    return marker == kDht || marker == kDac || marker == kDqt || marker == kDnl || marker == kDri || marker == kSos;
}

// At bytes[at] stands FF and a marker inside coded data: the bytes to the end of the segment when it is one that
// may stand between scans, whose layout holds and which another marker follows (a scan header: its coded data),
// all within the bytes given; else 0. Coded data holds no such run by chance, so a damaged stream is read on as
// coded data, as before.
uint64_t SegmentBetweenScans(std::span<const uint8_t> bytes, size_t at) {
    if (bytes.size() - at < kSegmentBody) return 0;
    const uint8_t marker = bytes[at + kSegmentMarker];
    const size_t length = static_cast<size_t>(bytes[at + kSegmentLength]) << 8 | bytes[at + kSegmentLength + 1];
    if (length < 2 || bytes.size() - at - 2 <= length) return 0;
    if (marker != kSos && bytes[at + 2 + length] != kFill) return 0;
    if (!BodyFits(marker, bytes.subspan(at + kSegmentBody, length - 2))) return 0;
    return 2 + length;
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

bool FileJPGAnalyser::Walk(CRawFileInfo& hit, SectorWindowReader& reader, bool checkComponents) {
    const uint64_t maxBytes = MaxRawFileBytes();
    std::optional<velta::ByteReader> at = reader.GetAt(0);
    if (!at || at->u8(2) != 0xFF) return false;
    uint8_t marker = at->u8(kJpegFirstMarkerOffset);
    uint64_t p = 2;
    bool haveFrame = false;
    uint8_t frameComponents = 0;
    uint32_t width = 0, height = 0;
    // Every segment moves p on by at least two bytes, so the bound on p also bounds the loop.
    for (;;) {
        at = reader.GetAt(p);
        if (!at) return false;
        uint32_t length = 0;
        bool last = false;
        if (IsJpegFrameMarker(marker)) {
            length = at->be16(kSegmentLength);
            if (!PrecisionFits(marker, at->u8(kFramePrecision))) return false;
            height = at->be16(kFrameHeight);
            width = at->be16(kFrameWidth);
            frameComponents = at->u8(kFrameComponents);
            if (checkComponents && (frameComponents == 0 || frameComponents > kMostFrameComponents)) return false;
            haveFrame = true;
        } else if (marker == kSos) {
            if (!haveFrame) return false;
            length = at->be16(kSegmentLength);
            // A scan codes all the frame's components or, in a frame of several scans, some of them.
            const uint8_t components = at->u8(kScanComponents);
            if (checkComponents && (components == 0 || components > frameComponents)) return false;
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
    return MeasureScans(hit, reader, p, static_cast<uint32_t>(width * height * 3u));
}

// From the first scan's coded data on: coded bytes are read for FF D9 (stuffed FF 00, restart markers and any
// other marker pass as coded data), and the segments between scans are stepped over. The frame's width x height x 3
// bounds the coded bytes looked at in each scan, so a stream without its end still gets one, and a small picture
// of many scans is not cut.
bool FileJPGAnalyser::MeasureScans(CRawFileInfo& hit, SectorWindowReader& reader, uint64_t codedStart,
                                   uint32_t frameBytes) {
    const uint64_t maxBytes = MaxRawFileBytes();
    const auto scanBound = [&](uint64_t from) { return std::min<uint64_t>(frameBytes, maxBytes - from) + 1; };
    uint64_t left = scanBound(codedStart);
    uint64_t q = codedStart;
    while (left > 0) {
        const std::span<const uint8_t> bytes = reader.GetSpan(q);
        if (bytes.empty()) {
            // Damage or the end of what can be read: the file ends with the last byte there is.
            hit.size = q;
            return true;
        }
        const uint64_t n = std::min({left, kRawWindowBytes - q % kRawWindowBytes, static_cast<uint64_t>(bytes.size())});
        const uint8_t* const base = bytes.data();
        uint64_t k = 0, segment = 0;
        bool nextScan = false;
        while (k < n) {
            const void* fill = std::memchr(base + k, kFill, n - k);
            if (fill == nullptr) {
                k = n;
                break;
            }
            k = static_cast<uint64_t>(static_cast<const uint8_t*>(fill) - base);
            // A marker whose second byte lies past the delivered bytes is no marker: those bytes read as zeros.
            if (k + 1 < bytes.size()) {
                if (base[k + 1] == kEoi) {
                    hit.size = q + k + 2;
                    return true;
                }
                if (MayStandBetweenScans(base[k + 1])) {
                    segment = SegmentBetweenScans(bytes, k);
                    if (segment != 0 && q + k + segment <= maxBytes) {
                        nextScan = base[k + 1] == kSos;
                        break;
                    }
                    segment = 0;
                }
            }
            ++k;
        }
        left -= k;
        q += k + segment;
        if (nextScan) left = scanBound(q);
    }
    hit.size = q + 1;
    return true;
}
