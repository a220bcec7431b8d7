// JPEG: walks the marker segments to the first start-of-scan of a baseline frame, then looks for FF D9.
#include "FileJPGAnalyser.h"

#include <cstring>

#include "raw/AnalyserTools.h"
#include "raw/SectorWindowReader.h"

namespace {

constexpr uint8_t kSoi[3] = {0xFF, 0xD8, 0xFF};
constexpr uint8_t kApp0 = 0xE0, kApp1 = 0xE1, kDqt = 0xDB;
constexpr uint8_t kSof0 = 0xC0, kSos = 0xDA, kFill = 0xFF, kEoi = 0xD9;
constexpr size_t kIdentifierOffset = 6;
constexpr uint32_t kJpgType = 40;

uint16_t Be16(const uint8_t* p) { return static_cast<uint16_t>(p[0] << 8 | p[1]); }

}  // namespace

bool FileJPGAnalyser::Identify(const uint8_t* sector, CRawFileInfo& hit) {
    if (std::memcmp(sector, kSoi, 3) != 0) return false;
    const uint8_t marker = sector[3];
    if (marker != kApp0 && marker != kApp1 && marker != kDqt) return false;
    const uint8_t* id = sector + kIdentifierOffset;
    if (!MatchesIgnoringCase(id, "JFIF", 4) && !MatchesIgnoringCase(id, "Exif", 4) && marker != kDqt) return false;
    hit.typeCode = kJpgType;
    return true;
}

bool FileJPGAnalyser::DetermineLength(CRawFileInfo& hit, IStorageDevice* device) {
    SectorWindowReader reader(device, hit.startSector);
    const uint8_t* head = reader.GetAt(0);
    if (head == nullptr) return false;
    if (MatchesIgnoringCase(head + kIdentifierOffset, "JFIF", 4)) return WalkJfif(hit, reader);
    if (MatchesIgnoringCase(head + kIdentifierOffset, "Exif", 4)) return WalkExif(hit, reader);
    return WalkPlain(hit, reader);
}

bool FileJPGAnalyser::WalkJfif(CRawFileInfo& hit, SectorWindowReader& reader) {
    const uint8_t* head = reader.GetAt(0);
    if (head == nullptr || !MatchesExactly(head + kIdentifierOffset, "JFIF", 4)) return false;
    return Walk(hit, reader, true);
}

bool FileJPGAnalyser::WalkExif(CRawFileInfo& hit, SectorWindowReader& reader) {
    const uint8_t* head = reader.GetAt(0);
    if (head == nullptr || !MatchesIgnoringCase(head + kIdentifierOffset, "Exif", 4)) return false;
    return Walk(hit, reader, false);
}

bool FileJPGAnalyser::WalkPlain(CRawFileInfo& hit, SectorWindowReader& reader) { return Walk(hit, reader, true); }

bool FileJPGAnalyser::Walk(CRawFileInfo& hit, SectorWindowReader& reader, bool needThreeComponents) {
    const uint64_t maxBytes = MaxRawFileBytes();
    const uint8_t* at = reader.GetAt(0);
    if (at == nullptr || at[2] != 0xFF) return false;
    uint8_t marker = at[3];
    uint64_t p = 2;
    bool haveFrame = false;
    uint32_t width = 0, height = 0;
    // Every segment moves p on by at least two bytes, so the bound on p also bounds the loop.
    for (;;) {
        at = reader.GetAt(p);
        if (at == nullptr) return false;
        uint32_t length = 0;
        bool last = false;
        if (marker == kSof0) {
            length = Be16(at + 2);
            if (at[4] != 8) return false;
            height = Be16(at + 5);
            width = Be16(at + 7);
            if (needThreeComponents && at[9] != 3) return false;
            haveFrame = true;
        } else if (marker == kSos) {
            if (!haveFrame) return false;
            length = Be16(at + 2);
            if (needThreeComponents && at[4] != 3) return false;
            last = true;
        } else if (marker != kFill) {
            length = Be16(at + 2);
        }
        p += length + 2;
        if (p > maxBytes) return false;
        at = reader.GetAt(p);
        if (at == nullptr) return false;
        if (last) break;
        marker = at[1];
    }

    // The end-of-image search: positions p + 0 to p + limit, the limit in 32 bits as the frame gives it.
    uint64_t limit = static_cast<uint32_t>(width * height * 3u);
    if (limit > maxBytes - p) limit = maxBytes - p;
    uint64_t i = 0;
    while (i <= limit) {
        size_t available = 0;
        const uint8_t* q = reader.GetSpan(p + i, &available);
        if (q == nullptr) {
            // Damage or the end of what can be read: the file ends with the last byte there is.
            hit.size = p + i;
            return true;
        }
        // The buffer holds a sector past each window, so q[k + 1] is always there to compare.
        const uint64_t windowLeft = kRawWindowBytes - (p + i) % kRawWindowBytes;
        uint64_t n = limit - i + 1;
        if (n > windowLeft) n = windowLeft;
        if (n > available) n = available;
        for (uint64_t k = 0; k < n; ++k) {
            if (q[k] == 0xFF && q[k + 1] == kEoi) {
                hit.size = p + i + k + 2;
                return true;
            }
        }
        i += n;
    }
    hit.size = p + limit + 2;
    return true;
}
