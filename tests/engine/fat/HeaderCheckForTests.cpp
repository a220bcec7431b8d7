// Stand-in for the header checks by file type while they are built elsewhere: JPG and PNG only, as the FAT tests use.
#include "engine/ext2/FileHeaderCheck.h"

#include <cstring>

namespace {

constexpr uint16_t kTypeJPG = 40;
constexpr uint16_t kTypePNG = 58;

}  // namespace

bool HasHeaderCheck(uint16_t typeCode) { return typeCode == kTypeJPG || typeCode == kTypePNG; }

bool CheckFileHeaderByType(const uint8_t* sector, const void*, uint16_t typeCode, uint64_t) {
    if (typeCode == kTypeJPG) return sector[0] == 0xFF && sector[1] == 0xD8 && sector[2] == 0xFF;
    if (typeCode == kTypePNG) return std::memcmp(sector, "\x89PNG\r\n\x1a\n", 8) == 0;
    return true;
}
