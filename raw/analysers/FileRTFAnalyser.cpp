// RTF: counts braces from the opening one; the document ends where the count returns to zero, with the line end
// that follows that brace.
#include "FileRTFAnalyser.h"

#include <algorithm>

#include "raw/AnalyserTools.h"
#include "raw/SectorWindowReader.h"

namespace {

constexpr std::string_view kRtfStart = "{\\rtf";
constexpr uint64_t kFirstBodyByte = 5;
constexpr uint64_t kPumpEvery = 10;

}  // namespace

bool FileRTFAnalyser::Identify(SectorBytes sector, CRawFileInfo& hit) {
    if (!BytesMatchExactly(sector, 0, kRtfStart)) return false;
    hit.typeCode = typeCode;
    return true;
}

bool FileRTFAnalyser::DetermineLength(CRawFileInfo& hit, IStorageDevice* device) {
    const uint64_t max = MaxRawFileBytes();
    SectorWindowReader reader(device, hit.startSector);
    if (!reader.GetAt(0)) return false;
    int64_t depth = 1;
    uint64_t q = kFirstBodyByte;
    bool first = true;  // the byte after the control word is counted before any end test
    uint64_t steps = 0;
    for (;;) {
        const std::span<const uint8_t> bytes = reader.GetSpan(q);
        // The end of what can be read ends the document; a walk cut by the scan's ring is measured again later.
        if (bytes.empty()) {
            hit.size = q;
            return true;
        }
        const uint64_t n = std::min<uint64_t>(bytes.size(), kRawWindowBytes - q % kRawWindowBytes);
        for (uint64_t k = 0; k < n; ++k) {
            if (steps++ % kPumpEvery == 0) PumpOneWindowMessage();
            const uint8_t b = bytes[k];
            // A zero byte ends a document cut short.
            if (b == 0 && !first) {
                hit.size = q;
                return true;
            }
            first = false;
            if (b == '{') ++depth;
            if (b == '}') --depth;
            ++q;
            if (depth == 0) {
                // As far as the device delivers it: a cut line end ends with what can be read.
                hit.size = q + LineEndAt(reader, q).bytes;
                return true;
            }
            if (q > max) {
                hit.size = q;
                return true;
            }
        }
    }
}
