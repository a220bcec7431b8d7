// PDF: a scan for "%%EOF" that goes on while text follows it (an updated file has several), stopped early by the
// next "%PDF-" or the device's end; the file keeps the line end of its last "%%EOF". An Illustrator file shows
// itself by a PostScript header anywhere inside.
#include "FilePDFAnalyser.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "engine/model/RawFileType.h"
#include "raw/AnalyserTools.h"
#include "raw/SectorWindowReader.h"

namespace {

constexpr std::string_view kEndOfFile = "%%EOF";
constexpr std::string_view kPdfHeader = "%PDF-";
constexpr std::string_view kPostScriptHeader = "%!PS-Adobe";
constexpr uint64_t kScanStart = 4;  // past the file's own "%PDF-"
constexpr size_t kLookAheadFirst = 5, kLookAheadLast = 7;
constexpr uint64_t kPumpEvery = 10;

// Text after "%%EOF" means the file goes on (an incremental update); anything else ends it.
bool IsTextByte(uint8_t b) { return (b >= 0x20 && b <= 0x7E) || b == '\r' || b == '\n'; }

}  // namespace

bool FilePDFAnalyser::HeaderMatches(SectorBytes sector, uint32_t /*type*/, uint64_t /*fileSize*/) {
    return IsPdfStart(sector);
}

bool FilePDFAnalyser::Identify(SectorBytes sector, CRawFileInfo& hit) {
    if (!IsPdfStart(sector)) return false;
    hit.typeCode = typeCode;
    return true;
}

bool FilePDFAnalyser::DetermineLength(CRawFileInfo& hit, IStorageDevice* device) {
    // Measured again over the device, a hit starts as it did in the scan, so both give the same length.
    hit.typeCode = typeCode;
    const uint64_t max = MaxRawFileBytes();
    SectorWindowReader reader(device, hit.startSector);
    uint64_t pos = kScanStart;
    uint64_t steps = 0;
    uint64_t lastEnd = 0;  // past the last "%%EOF" that text followed
    for (;;) {
        if (pos > max) {
            hit.size = pos;
            return true;
        }
        const std::optional<velta::ByteReader> at = reader.GetAt(pos);
        if (!at) {
            // At the device's own end the text after "%%EOF" was slack: the file ends after the last one, or with
            // the device (pos is its end here). The end of the scan's ring leaves the hit unmeasured.
            if (!reader.PastDeviceEnd(pos)) return false;
            hit.size = lastEnd != 0 ? lastEnd : pos;
            return true;
        }
        // Positions of this window the device delivered; the reader's bytes run on past them (as zeros) far
        // enough for every comparison below.
        const uint64_t windowLeft = kRawWindowBytes - pos % kRawWindowBytes;
        const uint64_t delivered = reader.GetSpan(pos).size();
        const uint64_t n = std::min({windowLeft, delivered, max - pos + 1});
        const uint8_t* base = at->data();
        uint64_t next = pos + n;
        for (uint64_t i = 0; i < n; ++i) {
            const void* mark = std::memchr(base + i, '%', n - i);
            if (mark == nullptr) break;
            i = static_cast<uint64_t>(static_cast<const uint8_t*>(mark) - base);
            if (steps++ % kPumpEvery == 0) PumpOneWindowMessage();
            velta::ByteReader here(base + i, at->size() - i);
            if (BytesMatchExactly(here.span(), 0, kPostScriptHeader)) hit.typeCode = kRawTypeAi;
            if (BytesMatchExactly(here.span(), 0, kEndOfFile)) {
                // What follows decides; bytes the device did not deliver are told later, unless it ended there.
                if (i + kLookAheadLast >= delivered && !reader.PastDeviceEnd(pos + delivered)) return false;
                bool goesOn = true;
                for (size_t k = kLookAheadFirst; k <= kLookAheadLast; ++k) goesOn = goesOn && IsTextByte(here.u8(k));
                // Read after the look-ahead: it may load the next window.
                const uint64_t markerEnd = pos + i + kEndOfFile.size();
                const uint64_t end = markerEnd + LineEndAt(reader, markerEnd).bytes;
                if (!goesOn) {
                    hit.size = end;
                    return true;
                }
                lastEnd = end;
                next = end;
                break;
            }
            if (BytesMatchExactly(here.span(), 0, kPdfHeader)) {
                hit.size = pos + i;
                return true;
            }
        }
        pos = next;
    }
}
