// ASF: the Header Object, the Data Object and the optional Simple Index Object, each stepped over by its 64-bit size.
// The objects' heads are read a sector (or two, where a head crosses a sector's end) at a time.
#include "FileWMVAnalyser.h"

#include <cstring>

#include "platform/ByteReader.h"
#include "platform/CheckedMath.h"
#include "storage/device/IStorageDevice.h"

namespace {

constexpr uint8_t kDataObject[16] = {0x36, 0x26, 0xB2, 0x75, 0x8E, 0x66, 0xCF, 0x11,
                                     0xA6, 0xD9, 0x00, 0xAA, 0x00, 0x62, 0xCE, 0x6C};
constexpr uint8_t kSimpleIndexObject[16] = {0x90, 0x08, 0x00, 0x33, 0xB1, 0xE5, 0xCF, 0x11,
                                            0x89, 0xF4, 0x00, 0xA0, 0xC9, 0x03, 0x49, 0xCB};
constexpr const uint8_t* kObjects[] = {kAsfHeaderObject, kDataObject, kSimpleIndexObject};
constexpr size_t kIndexObject = 2;  // optional
constexpr size_t kGuidBytes = 16;
constexpr size_t kObjectHeadBytes = 24;  // GUID and 64-bit size
constexpr uint64_t kLargestFile = 8589934591ull;  // 8 GiB - 1

}  // namespace

bool FileWMVAnalyser::HeaderMatches(SectorBytes sector, uint32_t /*type*/, uint64_t /*fileSize*/) {
    return std::memcmp(sector.data(), kAsfHeaderObject, kGuidBytes) == 0;
}

bool FileWMVAnalyser::Identify(SectorBytes sector, CRawFileInfo& hit) {
    if (std::memcmp(sector.data(), kAsfHeaderObject, kGuidBytes) != 0) return false;
    hit.typeCode = typeCode;
    return true;
}

bool FileWMVAnalyser::DetermineLength(CRawFileInfo& hit, IStorageDevice* device) {
    if (device == nullptr) return false;
    uint8_t buffer[2 * kSectorSize] = {};
    uint64_t p = 0;
    for (size_t object = 0; object < std::size(kObjects); ++object) {
        const std::optional<uint64_t> sector = velta::CheckedAdd(hit.startSector, p / kSectorSize);
        if (!sector) return false;
        const size_t inSector = static_cast<size_t>(p % kSectorSize);
        const uint64_t sectors = inSector + kObjectHeadBytes > kSectorSize ? 2 : 1;
        if (!device->ReadSectors(buffer, *sector, sectors)) return false;
        if (std::memcmp(buffer + inSector, kObjects[object], kGuidBytes) != 0) {
            if (object == kIndexObject) break;
            return false;
        }
        velta::ByteReader head(buffer, sizeof buffer);
        const std::optional<uint64_t> next = velta::CheckedAdd(p, head.le64(inSector + kGuidBytes));
        if (!next) return false;
        p = *next;
    }
    if (p < 1 || p > kLargestFile) return false;
    hit.size = p;
    return true;
}
