// Boot-sector tests and label search for FAT, exFAT and NTFS volumes, kept to what naming a volume needs.
#include "VolumeIdentification.h"

#include <cstring>
#include <set>
#include <string>
#include <strings.h>
#include <vector>

#include "platform/ByteReader.h"

namespace {

constexpr size_t kBootSignatureOffset = 510;
constexpr size_t kFatOemOffset = 3;
constexpr size_t kFatSectorsPerCluster = 13;
constexpr size_t kFatReservedSectors = 14;
constexpr size_t kFatCount = 16;
constexpr size_t kFatRootEntries = 17;
constexpr size_t kFatTotal16 = 19;
constexpr size_t kFatSectorsPerFat16 = 22;
constexpr size_t kFatTotal32 = 32;
constexpr size_t kFat32SectorsPerFat = 36;
constexpr size_t kFat32RootCluster = 44;
constexpr size_t kFat16TypeText = 54;
constexpr size_t kFat32TypeText = 82;
constexpr size_t kExFatVolumeLength = 72;
constexpr size_t kExFatFatOffset = 80;
constexpr size_t kExFatFatLength = 84;
constexpr size_t kExFatHeapOffset = 88;
constexpr size_t kExFatRootCluster = 96;
constexpr size_t kExFatBytesShift = 108;
constexpr size_t kExFatClusterShift = 109;
constexpr size_t kExFatFatCount = 110;
constexpr uint32_t kExFatMaxClusterBytes = 0x20001FF;
constexpr uint32_t kExFatLastValidCluster = 0xFFFFFFF6;
constexpr uint32_t kFat32LastValidCluster = 0x0FFFFFEF;

constexpr size_t kNtfsTotalSectors = 40;
constexpr size_t kNtfsMftLcn = 48;
constexpr size_t kNtfsRecordSize = 64;

constexpr size_t kDirEntrySize = 32;
constexpr uint8_t kAttrVolumeLabel = 0x08;
constexpr uint8_t kAttrLongName = 0x0F;
constexpr uint8_t kDeletedMark = 0xE5;
constexpr uint8_t kExFatLabelEntry = 0x83;

constexpr uint32_t kNtfsVolumeNameAttribute = 0x60;
constexpr uint32_t kNtfsAttributeEnd = 0xFFFFFFFF;
constexpr uint32_t kNtfsVolumeRecord = 3;
constexpr size_t kNtfsMaxLabelBytes = 80;

bool HasBootSignature(const uint8_t* s) { return s[kBootSignatureOffset] == 0x55 && s[kBootSignatureOffset + 1] == 0xAA; }

bool TextIs(const uint8_t* s, size_t offset, const char* text) {
    return strncasecmp(reinterpret_cast<const char*>(s + offset), text, std::strlen(text)) == 0;
}

bool IsSmallPowerOfTwo(uint32_t v) { return v != 0 && v <= 128 && (v & (v - 1)) == 0; }

bool IsFat12(const uint8_t* s) {
    velta::ByteReader r(s, kSectorSize);
    const uint16_t root = r.le16(kFatRootEntries), spf = r.le16(kFatSectorsPerFat16);
    return TextIs(s, kFat16TypeText, "FAT12   ") && r.u8(kFatCount) == 2 && IsSmallPowerOfTwo(r.u8(kFatSectorsPerCluster)) &&
           root >= 224 && root <= 2048 && root % 16 == 0 && spf >= 1 && spf <= 200 && HasBootSignature(s);
}

bool IsFat16(const uint8_t* s) {
    velta::ByteReader r(s, kSectorSize);
    const uint16_t root = r.le16(kFatRootEntries);
    return TextIs(s, kFat16TypeText, "FAT16   ") && r.u8(kFatCount) == 2 && IsSmallPowerOfTwo(r.u8(kFatSectorsPerCluster)) &&
           root >= 224 && root <= 2048 && root % 16 == 0 && r.le16(kFatSectorsPerFat16) != 0 && HasBootSignature(s);
}

bool IsFat32(const uint8_t* s) {
    velta::ByteReader r(s, kSectorSize);
    return TextIs(s, kFat32TypeText, "FAT32   ") && r.u8(kFatCount) == 2 && IsSmallPowerOfTwo(r.u8(kFatSectorsPerCluster)) &&
           r.le32(kFat32SectorsPerFat) != 0 && HasBootSignature(s);
}

bool IsExFat(const uint8_t* s) {
    velta::ByteReader r(s, kSectorSize);
    const uint8_t fats = r.u8(kExFatFatCount), bytesShift = r.u8(kExFatBytesShift);
    return TextIs(s, kFatOemOffset, "EXFAT") && (fats == 1 || fats == 2) && bytesShift >= 9 &&
           bytesShift + r.u8(kExFatClusterShift) <= 25 && r.le32(kExFatFatLength) != 0 && HasBootSignature(s);
}

// UTF-16LE to UTF-8; a lone surrogate becomes "_".
std::string Utf16ToUtf8(const uint8_t* bytes, size_t units) {
    std::string out;
    for (size_t i = 0; i < units; ++i) {
        uint32_t c = static_cast<uint32_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
        if (c == 0) break;
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < units) {
            const uint32_t low = static_cast<uint32_t>(bytes[2 * i + 2] | (bytes[2 * i + 3] << 8));
            if (low >= 0xDC00 && low <= 0xDFFF) {
                c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
                ++i;
            } else {
                c = '_';
            }
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            c = '_';
        }
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

void CopyLabel(char* out, const std::string& text) {
    const size_t n = text.size() < kVolumeLabelSize - 1 ? text.size() : kVolumeLabelSize - 1;
    std::memcpy(out, text.data(), n);
    out[n] = 0;
}

bool IsValidDate(uint16_t d) { return d == 0 || (((d >> 5) & 0x0F) >= 1 && ((d >> 5) & 0x0F) <= 12 && (d & 0x1F) >= 1); }
bool IsValidTime(uint16_t t) { return t == 0 || ((t >> 11) < 24 && ((t >> 5) & 0x3F) < 60 && (t & 0x1F) < 30); }

// The lenient entry test of a label search: an entry that fails it ends the directory.
bool IsPlausibleEntry(const uint8_t* e) {
    if (e[11] == kAttrLongName) return true;
    velta::ByteReader r(e, kDirEntrySize);
    if (!IsValidDate(r.le16(16)) || !IsValidDate(r.le16(24)) || !IsValidDate(r.le16(18))) return false;
    if (!IsValidTime(r.le16(14)) || !IsValidTime(r.le16(22))) return false;
    if (e[11] & kAttrVolumeLabel) return true;
    if (e[0] == ' ') return false;
    for (size_t i = 8; i < 11; ++i) {
        if (e[i] <= 0x19 || e[i] == 0xFF || std::strchr("\"*/:<>?\\|", e[i]) != nullptr) return false;
    }
    return true;
}

std::string FormatLabelEntry(const uint8_t* e) {
    std::string name(reinterpret_cast<const char*>(e), 8), ext(reinterpret_cast<const char*>(e + 8), 3);
    while (!name.empty() && name.back() == ' ') name.pop_back();
    while (!ext.empty() && ext.back() == ' ') ext.pop_back();
    return name + ext;
}

// One directory cluster: the first live label entry gives the label.
bool ScanClusterForLabel(IStorageDevice& device, uint64_t sector, uint32_t sectorsPerCluster, bool exFat, char* out) {
    if (sectorsPerCluster == 0 || static_cast<uint64_t>(sectorsPerCluster) * kSectorSize > kExFatMaxClusterBytes) return false;
    std::vector<uint8_t> cluster(static_cast<size_t>(sectorsPerCluster) * kSectorSize);
    if (!device.ReadSectors(cluster.data(), sector, sectorsPerCluster)) return false;
    for (size_t at = 0; at + kDirEntrySize <= cluster.size(); at += kDirEntrySize) {
        const uint8_t* e = cluster.data() + at;
        if (exFat) {
            if (e[0] == kExFatLabelEntry && e[1] >= 1 && e[1] <= 11) {
                CopyLabel(out, Utf16ToUtf8(e + 2, e[1]));
                return true;
            }
            continue;
        }
        if (!IsPlausibleEntry(e)) return false;
        if (e[0] == kDeletedMark || e[11] == kAttrLongName || !(e[11] & kAttrVolumeLabel)) continue;
        if (e[0] == 0) return false;
        CopyLabel(out, FormatLabelEntry(e));
        return true;
    }
    return false;
}

}  // namespace

FileSystemType FatBootSectorType(const uint8_t* sector) {
    if (sector == nullptr) return kFsUnknown;
    if (IsFat12(sector)) return kFsFat12;
    if (IsFat16(sector)) return kFsFat16;
    if (IsFat32(sector)) return kFsFat32;
    if (IsExFat(sector)) return kFsExFat;
    return kFsUnknown;
}

uint64_t FatBootSectorTotalSectors(const uint8_t* sector) {
    velta::ByteReader r(sector, kSectorSize);
    switch (FatBootSectorType(sector)) {
    case kFsFat12:
        return r.le16(kFatTotal16);
    case kFsFat16:
        return r.le16(kFatTotal16) != 0 ? r.le16(kFatTotal16) : r.le32(kFatTotal32);
    case kFsFat32:
        return r.le32(kFatTotal32);
    case kFsExFat:
        return r.le64(kExFatVolumeLength);
    default:
        return 0;
    }
}

bool HasNtfsSignature(const uint8_t* sector) { return sector != nullptr && TextIs(sector, kFatOemOffset, "NTFS    "); }

bool IsValidNtfsBootSector(const uint8_t* s) {
    if (!HasNtfsSignature(s)) return false;
    velta::ByteReader r(s, kSectorSize);
    if (r.le16(11) != kSectorSize || r.le16(14) != 0 || !IsSmallPowerOfTwo(r.u8(13))) return false;
    static const size_t kZeroBytes[] = {16, 17, 18, 19, 20, 22, 23, 32, 33, 34, 35};
    for (size_t offset : kZeroBytes) {
        if (s[offset] != 0) return false;
    }
    return HasBootSignature(s);
}

uint64_t NtfsBootSectorTotalSectors(const uint8_t* sector) {
    velta::ByteReader r(sector, kSectorSize);
    return r.le64(kNtfsTotalSectors);
}

bool FindFatVolumeLabel(IStorageDevice& device, uint64_t partitionStart, const uint8_t* bootSector, char* out) {
    out[0] = 0;
    const FileSystemType type = FatBootSectorType(bootSector);
    velta::ByteReader r(bootSector, kSectorSize);
    if (type == kFsFat12 || type == kFsFat16) {
        const uint32_t spc = r.u8(kFatSectorsPerCluster);
        const uint64_t rootStart = partitionStart + r.le16(kFatReservedSectors) +
                                   static_cast<uint64_t>(r.u8(kFatCount)) * r.le16(kFatSectorsPerFat16);
        const uint32_t rootSectors = r.le16(kFatRootEntries) / 16;
        for (uint32_t i = 0; i <= (rootSectors - 1) / spc; ++i) {
            if (ScanClusterForLabel(device, rootStart + static_cast<uint64_t>(i) * spc, spc, false, out)) return true;
        }
        return false;
    }
    if (type != kFsFat32 && type != kFsExFat) return false;

    const bool exFat = type == kFsExFat;
    const uint32_t spc = exFat ? (r.u8(kExFatClusterShift) <= 16 ? 1u << r.u8(kExFatClusterShift) : 0) : r.u8(kFatSectorsPerCluster);
    const uint64_t fatStart = partitionStart + (exFat ? r.le32(kExFatFatOffset) : r.le16(kFatReservedSectors));
    const uint64_t fatSectors = exFat ? r.le32(kExFatFatLength) : r.le32(kFat32SectorsPerFat);
    const uint64_t dataStart = partitionStart + (exFat ? r.le32(kExFatHeapOffset)
                                                       : r.le16(kFatReservedSectors) + static_cast<uint64_t>(r.u8(kFatCount)) * fatSectors);
    const uint32_t lastValid = exFat ? kExFatLastValidCluster : kFat32LastValidCluster;
    // The chain can be no longer than the FAT has entries, and a cluster met twice ends it.
    const uint64_t maxSteps = fatSectors * (kSectorSize / 4);
    uint32_t cluster = exFat ? r.le32(kExFatRootCluster) : r.le32(kFat32RootCluster);
    uint64_t windowSector = UINT64_MAX;
    uint8_t window[kSectorSize];
    std::set<uint32_t> visited;
    for (uint64_t step = 0; step < maxSteps && cluster >= 2 && cluster <= lastValid && visited.insert(cluster).second; ++step) {
        if (ScanClusterForLabel(device, dataStart + static_cast<uint64_t>(cluster - 2) * spc, spc, exFat, out)) return true;
        const uint64_t entrySector = fatStart + cluster / (kSectorSize / 4);
        if (entrySector != windowSector) {
            if (!device.ReadSectors(window, entrySector, 1)) return false;
            windowSector = entrySector;
        }
        velta::ByteReader w(window, kSectorSize);
        cluster = w.le32((cluster % (kSectorSize / 4)) * 4);
    }
    return false;
}

bool ReadNtfsVolumeLabel(IStorageDevice& device, uint64_t partitionStart, const uint8_t* bootSector, char* out) {
    out[0] = 0;
    velta::ByteReader b(bootSector, kSectorSize);
    const uint32_t spc = b.u8(kFatSectorsPerCluster);
    const int8_t sizeCode = static_cast<int8_t>(b.u8(kNtfsRecordSize));
    uint64_t recordBytes = sizeCode < 0 ? (-sizeCode < 32 ? 1ull << -sizeCode : 0) : sizeCode == 0 ? 1024 : static_cast<uint64_t>(sizeCode) * spc * kSectorSize;
    if (recordBytes < kSectorSize || recordBytes > 65536) return false;
    const uint64_t recordSectors = recordBytes / kSectorSize;
    const uint64_t mftLcn = b.le64(kNtfsMftLcn);
    if (mftLcn > UINT64_MAX / 256) return false;
    std::vector<uint8_t> record(static_cast<size_t>(recordSectors * kSectorSize));
    const uint64_t sector = partitionStart + mftLcn * spc + kNtfsVolumeRecord * recordSectors;
    if (!device.ReadSectors(record.data(), sector, recordSectors)) return false;

    velta::ByteReader r(record.data(), record.size());
    if (std::memcmp(record.data(), "FILE", 4) != 0) return true;
    // Undo the update sequence: the last two bytes of every sector were swapped out for the sequence number.
    const uint16_t usaOffset = r.le16(4), usaCount = r.le16(6);
    if (usaCount == 0 || usaCount - 1u > recordSectors || !r.has(usaOffset, usaCount * 2u)) return true;
    const uint16_t usn = r.le16(usaOffset);
    for (uint32_t i = 1; i < usaCount; ++i) {
        uint8_t* tail = record.data() + i * kSectorSize - 2;
        if (static_cast<uint16_t>(tail[0] | (tail[1] << 8)) != usn) return true;
        std::memcpy(tail, record.data() + usaOffset + 2 * i, 2);
    }
    velta::ByteReader fixed(record.data(), record.size());
    size_t at = fixed.le16(20);
    while (fixed.has(at, 24)) {
        const uint32_t type = fixed.le32(at), length = fixed.le32(at + 4);
        if (type == kNtfsAttributeEnd || length < 24 || !fixed.has(at, length)) break;
        if (type == kNtfsVolumeNameAttribute && fixed.u8(at + 8) == 0) {
            uint32_t valueLength = fixed.le32(at + 16);
            const uint16_t valueOffset = fixed.le16(at + 20);
            if (valueLength > kNtfsMaxLabelBytes) valueLength = kNtfsMaxLabelBytes;
            if (valueOffset <= length && valueLength <= length - valueOffset) {
                CopyLabel(out, Utf16ToUtf8(record.data() + at + valueOffset, valueLength / 2));
            }
            break;
        }
        at += length;
    }
    return true;
}

FileSystemType FsTypeOfBootSector(const uint8_t* sector) {
    const FileSystemType fat = FatBootSectorType(sector);
    if (fat != kFsUnknown) return fat;
    return IsValidNtfsBootSector(sector) ? kFsNtfs : kFsUnknown;
}

bool ReadVolumeLabelByType(int fsType, char* label, IStorageDevice* volume) {
    if (label == nullptr || volume == nullptr) return false;
    uint8_t sector[kSectorSize];
    if (fsType == kFsFat12 || fsType == kFsFat16 || fsType == kFsFat32 || fsType == kFsExFat) {
        if (!volume->ReadSectors(sector, 0, 1) || FatBootSectorType(sector) == kFsUnknown) return false;
        return FindFatVolumeLabel(*volume, 0, sector, label);
    }
    if (fsType == kFsNtfs) {
        if (!volume->ReadSectors(sector, 0, 1) || !HasNtfsSignature(sector) || !IsValidNtfsBootSector(sector)) return false;
        return ReadNtfsVolumeLabel(*volume, 0, sector, label);
    }
    return false;
}
