// Classifies FAT and exFAT boot sectors and reads their geometry fields.
#include "CFATDBR.h"

#include <span>
#include <string_view>

#include "FATTable.h"
#include "FatFormat.h"
#include "platform/AsciiCase.h"
#include "platform/ByteReader.h"

using velta::ByteReader;
using namespace fatfmt;

namespace {

// Decides once, in the constructor, which FAT variant a boot sector holds, and then answers
// geometry questions from the fields that variant uses. The getters switch on the stored type,
// since the same quantity sits at different offsets and widths in each layout; for an unknown type
// they give 0, except GetRootEntryCount, which does not look at the type. The object keeps the
// caller's pointer and rereads the sector on each call, so the buffer must outlive it. The two
// free functions at the end test raw sectors without an object.
constexpr uint8_t kSignature0 = 0x55;
constexpr uint8_t kSignature1 = 0xAA;
constexpr uint32_t kMinRootEntries = 224;
constexpr uint32_t kMaxRootEntries = 2048;
// Limits the sectors of one FAT, not those of the volume.
constexpr uint32_t kMaxFat12Sectors = 200;
constexpr uint32_t kMinExFatSectorShift = 9;
// The two exFAT shifts add up to the cluster size as a power of two: 25 allows clusters of up to
// 32 MB, so with 512-byte sectors (shift 9) the cluster shift may reach 16.
constexpr uint32_t kMaxExFatShiftSum = 25;

ByteReader Bytes(const uint8_t* sector) { return ByteReader(sector, kSectorBytes); }

// Formatters write the type text in either case ("fat16   " passes); the texts asked for are upper case.
bool TextIs(const uint8_t* sector, size_t offset, std::string_view text) {
    return velta::BytesMatchIgnoringAsciiCase(std::span<const uint8_t>(sector, kSectorBytes), offset, text);
}

// The 8-byte type field holds its name padded with blanks, or with NULs as some cameras write it.
bool TypeTextIs(const uint8_t* sector, size_t offset, std::string_view name) {
    if (!TextIs(sector, offset, name)) return false;
    for (size_t i = offset + name.size(); i < offset + kBootTypeTextBytes; ++i) {
        if (sector[i] != ' ' && sector[i] != 0) return false;
    }
    return true;
}

// A power of two has a single bit set, so 8 & 7 is 0 and passes, while 12 & 11 is 8 and fails.
// Zero needs its own test because it would pass the bit test.
bool IsClusterPowerOfTwo(uint32_t spc) { return spc != 0 && spc <= kMaxFatClusterSectors && (spc & (spc - 1)) == 0; }

bool HasEndSignature(const uint8_t* sector) {
    return sector[kBootSignature] == kSignature0 && sector[kBootSignature + 1] == kSignature1;
}

// A directory entry takes 32 bytes, so a multiple of 16 fills whole 512-byte sectors: 512 entries
// pass, 500 do not.
bool RootEntriesPlausible(uint32_t n) { return n >= kMinRootEntries && n <= kMaxRootEntries && n % 16 == 0; }

}  // namespace

CFATDBR::CFATDBR(const uint8_t* sector) : m_sector(sector) { Classify(); }

// The first match wins. The null test has to come first because the checks after it read the
// sector.
void CFATDBR::Classify() {
    if (m_sector == nullptr) m_type = kTypeUnknown;
    else if (IsFAT12BootSector()) m_type = kTypeFAT12;
    else if (IsFAT16BootSector()) m_type = kTypeFAT16;
    else if (IsFAT32BootSector()) m_type = kTypeFAT32;
    else if (IsExFATBootSector()) m_type = kTypeExFAT;
    else m_type = kTypeUnknown;
}

// The type text alone is not enough: the geometry fields and the end signature must agree with it.
// The FAT count must be exactly 2, so a volume with a single FAT is not recognised here.
bool CFATDBR::IsFAT12BootSector() const {
    ByteReader r = Bytes(m_sector);
    const uint32_t spf = r.le16(kBootSectorsPerFat16);
    return TypeTextIs(m_sector, kBootFat1216TypeText, "FAT12") && r.u8(kBootFatCount) == 2 &&
           IsClusterPowerOfTwo(r.u8(kBootSectorsPerCluster)) && RootEntriesPlausible(r.le16(kBootRootEntryCount)) &&
           spf >= 1 && spf <= kMaxFat12Sectors && HasEndSignature(m_sector);
}

// Differs from the FAT12 check in the size of a FAT: anything but 0 passes, with no upper limit.
bool CFATDBR::IsFAT16BootSector() const {
    ByteReader r = Bytes(m_sector);
    return TypeTextIs(m_sector, kBootFat1216TypeText, "FAT16") && r.u8(kBootFatCount) == 2 &&
           IsClusterPowerOfTwo(r.u8(kBootSectorsPerCluster)) && RootEntriesPlausible(r.le16(kBootRootEntryCount)) &&
           r.le16(kBootSectorsPerFat16) != 0 && HasEndSignature(m_sector);
}

// The root entry count is not tested, because a FAT32 root directory is a cluster chain and not a
// fixed area.
bool CFATDBR::IsFAT32BootSector() const {
    ByteReader r = Bytes(m_sector);
    return TypeTextIs(m_sector, kBootFat32TypeText, "FAT32") && r.u8(kBootFatCount) == 2 &&
           IsClusterPowerOfTwo(r.u8(kBootSectorsPerCluster)) && r.le32(kBootSectorsPerFat32) != 0 &&
           HasEndSignature(m_sector);
}

// One FAT is accepted here as well as two. Sector and cluster sizes are stored as shifts, so their
// range is checked instead of a power of two.
bool CFATDBR::IsExFATBootSector() const {
    ByteReader r = Bytes(m_sector);
    const uint32_t fats = r.u8(kExFatCount);
    const uint32_t sectorShift = r.u8(kExBytesPerSectorShift);
    const uint32_t clusterShift = r.u8(kExSectorsPerClusterShift);
    return TextIs(m_sector, kBootExFatName, "EXFAT") && (fats == 1 || fats == 2) &&
           sectorShift >= kMinExFatSectorShift && sectorShift + clusterShift <= kMaxExFatShiftSum &&
           r.le32(kExFatLength) != 0 && HasEndSignature(m_sector);
}

uint32_t CFATDBR::GetFirstFATSector() const {
    ByteReader r = Bytes(m_sector);
    switch (m_type) {
        // The FAT follows the reserved area directly, so the number of reserved sectors is also
        // the first FAT's sector, counted from the start of the volume.
        case kTypeFAT12: case kTypeFAT16: case kTypeFAT32: return r.le16(kBootReservedSectors);
        case kTypeExFAT: return r.le32(kExFatOffset);
        default: return 0;
    }
}

uint32_t CFATDBR::GetFATSize() const {
    ByteReader r = Bytes(m_sector);
    switch (m_type) {
        case kTypeFAT12: case kTypeFAT16: return r.le16(kBootSectorsPerFat16);
        // FAT32 keeps its FAT size in a 32-bit field of its own; the 16-bit one is 0 on such
        // volumes.
        case kTypeFAT32: return r.le32(kBootSectorsPerFat32);
        case kTypeExFAT: return r.le32(kExFatLength);
        default: return 0;
    }
}

uint32_t CFATDBR::GetFATCount() const {
    ByteReader r = Bytes(m_sector);
    switch (m_type) {
        case kTypeFAT12: case kTypeFAT16: case kTypeFAT32: return r.u8(kBootFatCount);
        case kTypeExFAT: return r.u8(kExFatCount);
        default: return 0;
    }
}

uint32_t CFATDBR::GetSectorsPerCluster() const {
    ByteReader r = Bytes(m_sector);
    switch (m_type) {
        case kTypeFAT12: case kTypeFAT16: case kTypeFAT32: return r.u8(kBootSectorsPerCluster);
        case kTypeExFAT: {
            const uint32_t shift = r.u8(kExSectorsPerClusterShift);
            // exFAT stores an exponent: 3 gives 1 << 3 = 8 sectors. A shift above the limit gives
            // 0.
            return shift <= kMaxExFatClusterShift ? 1u << shift : 0;
        }
        default: return 0;
    }
}

// Reads the field whatever the type is, which is why it needs its own null test.
uint32_t CFATDBR::GetRootEntryCount() const {
    if (m_sector == nullptr) return 0;
    return Bytes(m_sector).le16(kBootRootEntryCount);
}

// Gives 0 for FAT12 and FAT16, whose root directory lies in a fixed area before the clusters.
uint32_t CFATDBR::GetRootCluster() const {
    ByteReader r = Bytes(m_sector);
    switch (m_type) {
        case kTypeFAT32: return r.le32(kBootRootCluster32);
        case kTypeExFAT: return r.le32(kExRootCluster);
        default: return 0;
    }
}

uint64_t CFATDBR::GetDataStartSector() const {
    ByteReader r = Bytes(m_sector);
    // Widened before multiplying, since two FATs with a large 32-bit size could overflow 32 bits.
    const uint64_t fatArea = static_cast<uint64_t>(GetFATCount()) * GetFATSize();
    switch (m_type) {
        case kTypeFAT12:
        // With 1 reserved sector, 2 FATs of 250 sectors and a root directory of 32 sectors, the
        // data starts at sector 500 + 32 + 1 = 533.
        case kTypeFAT16: return fatArea + RootDirectorySectors(GetRootEntryCount()) + GetFirstFATSector();
        case kTypeFAT32: return fatArea + GetFirstFATSector();
        // exFAT states the start of its clusters directly, so nothing is added up.
        case kTypeExFAT: return r.le32(kExClusterHeapOffset);
        default: return 0;
    }
}

uint64_t CFATDBR::GetTotalSectors() const {
    ByteReader r = Bytes(m_sector);
    switch (m_type) {
        case kTypeFAT12: return r.le16(kBootTotalSectors16);
        case kTypeFAT16: {
            const uint32_t small = r.le16(kBootTotalSectors16);
            // A 16-bit count of 0 means the total is held in the 32-bit field, as for volumes of
            // more than 65535 sectors.
            return small != 0 ? small : r.le32(kBootTotalSectors32);
        }
        case kTypeFAT32: return r.le32(kBootTotalSectors32);
        case kTypeExFAT: return r.le64(kExVolumeLength);
        default: return 0;
    }
}

uint32_t CFATDBR::GetHiddenSectors() const {
    ByteReader r = Bytes(m_sector);
    switch (m_type) {
        case kTypeFAT12: case kTypeFAT16: case kTypeFAT32: return r.le32(kBootHiddenSectors);
        case kTypeExFAT: return static_cast<uint32_t>(r.le64(kExPartitionOffset));
        default: return 0;
    }
}

// A sector whose first byte is 0 fails even when it ends in 55 AA.
bool HasBootSignature(const uint8_t* sector) {
    return sector != nullptr && sector[0] != 0 && HasEndSignature(sector);
}

// Any one of the four table forms is enough. The null test comes first so that none of them is
// handed a null sector.
bool HasFATStartSignature(const uint8_t* sector) {
    return sector != nullptr && (IsFAT12TableStart(sector) || IsFAT16TableStart(sector) ||
                                 IsFAT32TableStart(sector) || IsExFATTableStart(sector));
}
