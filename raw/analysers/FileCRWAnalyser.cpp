// CRW: the file ends in the sector where the camera's description strings start; without them a fixed 20 MiB.
#include "FileCRWAnalyser.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "raw/SectorWindowReader.h"
#include "storage/device/IStorageDevice.h"

namespace {

constexpr std::string_view kCiffHeader("II\x1A\x00\x00\x00HEAPCCDR\x02\x00", 16);
constexpr uint64_t kSearchFrom = 16;
constexpr uint64_t kSearchLimit = 20971520;  // 20 MiB, also the length when the strings are not found
// The strings of the group at their offsets from its start; a position is tested with this many bytes.
struct GroupString {
    size_t at;
    std::string_view text;
};
constexpr GroupString kGroup[] = {{0, "High definition CCD image"},
                                  {32, "CRW:High definition CCD image"},
                                  {122, "Canon"},
                                  {128, "Canon PowerShot"}};
constexpr size_t kGroupBytes = 144;

bool GroupAt(const uint8_t* p) {
    for (const GroupString& s : kGroup) {
        if (std::memcmp(p + s.at, s.text.data(), s.text.size()) != 0) return false;
    }
    return true;
}

}  // namespace

bool FileCRWAnalyser::Identify(SectorBytes sector, CRawFileInfo& hit) {
    if (!BytesMatchExactly(sector, 0, kCiffHeader)) return false;
    hit.typeCode = typeCode;
    return true;
}

// Window by window: every position up to the limit must have its 144 bytes on the device, so a search that runs
// into the end of what can be read (the device, or the scan's ring) gives no length.
bool FileCRWAnalyser::DetermineLength(CRawFileInfo& hit, IStorageDevice* device) {
    SectorWindowReader reader(device, hit.startSector);
    const uint8_t first = static_cast<uint8_t>(kGroup[0].text[0]);
    uint64_t i = kSearchFrom;
    while (i <= kSearchLimit) {
        const std::span<const uint8_t> bytes = reader.GetSpan(i);
        if (bytes.size() < kGroupBytes) return false;
        // Positions of this window whose group bytes were all delivered, up to the limit.
        const uint64_t windowLeft = kRawWindowBytes - i % kRawWindowBytes;
        const uint64_t n = std::min({windowLeft, uint64_t{bytes.size() - kGroupBytes + 1}, kSearchLimit - i + 1});
        const uint8_t* p = bytes.data();
        const uint8_t* end = p + n;
        while (p < end) {
            p = static_cast<const uint8_t*>(std::memchr(p, first, static_cast<size_t>(end - p)));
            if (p == nullptr) break;
            if (GroupAt(p)) {
                const uint64_t at = i + static_cast<uint64_t>(p - bytes.data());
                hit.size = (at + kSectorSize - 1) / kSectorSize * kSectorSize;
                return true;
            }
            ++p;
        }
        i += n;
    }
    hit.size = kSearchLimit;
    return true;
}
