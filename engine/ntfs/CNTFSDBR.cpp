// The NTFS boot sector: its checks and the fields the engine reads.
#include "CNTFSDBR.h"

#include <cstring>
#include <span>

#include "platform/AsciiCase.h"
#include "platform/ByteReader.h"

namespace {

// Holds a copy of one NTFS boot sector and decodes its fields on request from the byte offsets
// listed here. Assign copies only a sector that passes IsValidSector; until then the getters read
// the zeros set by the constructor. The record size is not part of that check, so callers should
// ask HasUsableFileRecordSize before relying on it.
constexpr size_t kSectorBytes = 512;
constexpr size_t kOemName = 3;
constexpr size_t kBytesPerSector = 11;
constexpr size_t kSectorsPerCluster = 13;
constexpr size_t kReservedSectors = 14;
constexpr size_t kTotalSectors = 40;
constexpr size_t kMftLcn = 48;
constexpr size_t kMftMirrLcn = 56;
constexpr size_t kRecordSizeByte = 64;
constexpr size_t kSerialNumber = 72;
constexpr size_t kBootSignature = 510;
constexpr uint16_t kBootSignatureValue = 0xAA55;
constexpr std::string_view kOem = "NTFS    ";
// Fields every NTFS formatter leaves zero.
constexpr size_t kZeroBytes[] = {16, 17, 18, 19, 20, 22, 23, 32, 33, 34, 35};

}  // namespace

CNTFSDBR::CNTFSDBR() { std::memset(m_sector, 0, sizeof m_sector); }

bool CNTFSDBR::HasNTFSSignature(const uint8_t* sector) {
    return velta::BytesMatchIgnoringAsciiCase(std::span<const uint8_t>(sector, kSectorBytes), kOemName, kOem);
}

bool CNTFSDBR::IsValidSector(const uint8_t* sector) {
    velta::ByteReader r(sector, kSectorBytes);
    if (!HasNTFSSignature(sector)) return false;
    if (r.le16(kBytesPerSector) != 512) return false;
    if (r.le16(kReservedSectors) != 0) return false;
    const uint8_t spc = r.u8(kSectorsPerCluster);
    // A power of two has a single bit set: 8 & 7 is 0, but 6 & 5 is 4.
    if (spc == 0 || (spc & (spc - 1)) != 0) return false;
    for (size_t offset : kZeroBytes) {
        if (r.u8(offset) != 0) return false;
    }
    // Read as little-endian, so the bytes on disk are 55 AA.
    return r.le16(kBootSignature) == kBootSignatureValue;
}

bool CNTFSDBR::Assign(const uint8_t* sector) {
    if (!IsValidSector(sector)) return false;
    std::memcpy(m_sector, sector, sizeof m_sector);
    return true;
}

uint8_t CNTFSDBR::GetSectorsPerCluster() const { return Reader().u8(kSectorsPerCluster); }

uint64_t CNTFSDBR::GetTotalSectors() const { return Reader().le64(kTotalSectors); }

int64_t CNTFSDBR::GetMftLcn() const {
    return static_cast<int64_t>(Reader().le64(kMftLcn));
}

int64_t CNTFSDBR::GetMftMirrLcn() const {
    return static_cast<int64_t>(Reader().le64(kMftMirrLcn));
}

uint32_t CNTFSDBR::GetFileRecordSize() const {
    const int8_t n = static_cast<int8_t>(Reader().u8(kRecordSizeByte));
    if (n == 0) return 1024;
    // A negative value is a power-of-two exponent: 0xF6 is -10 and gives 1 << 10 = 1024. From -32
    // on the shift would exceed 32 bits, so the answer is 0.
    if (n < 0) return n > -32 ? (1u << -n) : 0;
    const uint32_t bytesPerSector = Reader().le16(kBytesPerSector);
    // A positive value counts clusters: 1 with 8 sectors of 512 bytes gives 4096.
    return static_cast<uint32_t>(n) * GetSectorsPerCluster() * bytesPerSector;
}

uint64_t CNTFSDBR::GetSerialNumber() const { return Reader().le64(kSerialNumber); }

bool CNTFSDBR::HasUsableFileRecordSize() const {
    const uint32_t size = GetFileRecordSize();
    // The lower limit also rejects 0, which would pass the power-of-two test.
    return size >= 512 && size <= 4096 && (size & (size - 1)) == 0;
}
