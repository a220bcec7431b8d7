// Compound documents: the size is the end of the last sector the FAT marks as used, the type comes from the stream
// names of the first directory entries.
#include "FileOLEAnalyser.h"

#include <array>
#include <cstring>
#include <optional>
#include <string_view>

#include "engine/model/RawFileType.h"
#include "platform/ByteReader.h"
#include "raw/AnalyserTools.h"
#include "raw/SectorWindowReader.h"
#include "storage/device/IStorageDevice.h"

namespace {

constexpr uint8_t kSignature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
constexpr size_t kByteOrderOffset = 28, kSectorShiftOffset = 30, kFatSectorsOffset = 44, kFirstDirectoryOffset = 48,
                 kFirstDifatOffset = 68, kHeaderDifatOffset = 76;
constexpr uint16_t kByteOrderMark = 0xFFFE;
// 109 entries of 4 bytes from offset 76 on end exactly at byte 512, the end of the header sector.
constexpr size_t kHeaderDifatEntries = 109;
// The format has two sector sizes: 512 bytes (version 3) and 4096 bytes (version 4). Any other shift is damage,
// and a large one would make the sector tables cover more than the whole file.
constexpr uint16_t kSmallSectorShift = 9, kLargeSectorShift = 12;
constexpr uint32_t kFreeSector = 0xFFFFFFFF, kEndOfChain = 0xFFFFFFFE;
constexpr uint64_t kEntriesPerSector = kSectorSize / 4;           // 128 FAT entries in 512 bytes
constexpr size_t kDifatEntriesPerSector = kEntriesPerSector - 1;  // the last one links the next DIFAT sector
// The largest size kept when the directory sector can't be read and no stream name backs the type.
constexpr uint64_t kUnreadDirectoryLimit = 0xA00000;              // 10 MiB
constexpr uint64_t kPumpEvery = 10;

constexpr size_t kEntryBytes = 128, kEntryNameUnits = 32, kEntryClassIdOffset = 80, kEntryClassIdBytes = 16;
// Four entries of 128 bytes fill one 512-byte sector, so each type test sees a whole sector and
// nothing beyond it.
constexpr size_t kRuleEntries = 4;

using Sector = std::array<uint8_t, kSectorSize>;

// The sector at index (in 512-byte units after the hit's first sector) of the device; false past its end.
bool ReadFileSector(IStorageDevice* device, uint64_t startSector, uint64_t index, Sector& out) {
    uint64_t sector = 0;
    // A damaged index could wrap the sum round to a low sector, and unrelated data would then be
    // read as part of the file.
    if (__builtin_add_overflow(startSector, index, &sector)) return false;
    return device->ReadSectors(out.data(), sector, 1);
}

// The 1-based position of the last entry that is not free, 0 when all are.
uint64_t LastUsedEntry(const Sector& sector) {
    velta::ByteReader r(sector.data(), sector.size());
    // Searching from the back finds the highest used entry even when free ones lie before it. If
    // entry 99 is the last one in use, the result is 100. Any value but the free marker counts as
    // used, end-of-chain marks included.
    for (uint64_t i = kEntriesPerSector; i > 0; --i) {
        if (r.le32((i - 1) * 4) != kFreeSector) return i;
    }
    return 0;
}

// An entry's name is exactly text: its UTF-16 units equal the characters and a zero unit follows.
bool EntryNamed(std::span<const uint8_t> entry, std::string_view text, bool wholeName = true) {
    velta::ByteReader r(entry);
    for (size_t i = 0; i < text.size(); ++i) {
        // The cast keeps a character above 7F from being sign-extended before it is compared with
        // the 16-bit unit. The index test keeps the comparison inside the 64-byte name field.
        if (i >= kEntryNameUnits || r.le16(i * 2) != static_cast<uint8_t>(text[i])) return false;
    }
    if (!wholeName) return true;
    // The zero unit is what tells "Book" from a longer name that begins with the same four
    // letters.
    return text.size() < kEntryNameUnits && r.le16(text.size() * 2) == 0;
}

bool ClassIdIsZero(std::span<const uint8_t> entry) {
    for (size_t i = 0; i < kEntryClassIdBytes; ++i) {
        if (entry[kEntryClassIdOffset + i] != 0) return false;
    }
    return true;
}

struct Rule {
    uint32_t type;
    bool matches;
};

// Step A of the length: 512-byte sectors, the DIFAT chain followed to the last FAT sector.
std::optional<uint64_t> SmallSectorSize(IStorageDevice* device, uint64_t startSector, velta::ByteReader& header,
                                        uint64_t maxBytes) {
    const uint64_t fileSectors = maxBytes / kSectorSize;
    uint64_t count = 0;
    // The last FAT sector in list order, not the one with the highest number: its entries describe
    // the end of the file.
    std::optional<uint32_t> last;
    for (size_t i = 0; i < kHeaderDifatEntries; ++i) {
        const uint32_t entry = header.le32(kHeaderDifatOffset + i * 4);
        if (entry == kFreeSector) continue;
        ++count;
        last = entry;
    }
    // Each DIFAT sector lists 127 FAT sectors of 128 file sectors each: a longer chain describes a file larger
    // than any carved one.
    const uint64_t maxDifatSectors = fileSectors / (kDifatEntriesPerSector * kEntriesPerSector) + 1;
    uint32_t difat = header.le32(kFirstDifatOffset);
    Sector sector{};
    for (uint64_t step = 0; difat != kEndOfChain; ++step) {
        if (step % kPumpEvery == 0) PumpOneWindowMessage();
        if (step >= maxDifatSectors || difat >= fileSectors) return std::nullopt;
        // Sector numbers start behind the header, so sector 0 of the document is the second
        // 512-byte sector of the file.
        if (!ReadFileSector(device, startSector, uint64_t{difat} + 1, sector)) return std::nullopt;
        velta::ByteReader r(sector.data(), sector.size());
        for (size_t i = 0; i < kDifatEntriesPerSector; ++i) {
            const uint32_t entry = r.le32(i * 4);
            if (entry == kFreeSector) continue;
            ++count;
            last = entry;
        }
        const uint32_t next = r.le32(kDifatEntriesPerSector * 4);
        // The chain may only move forward, so a link back to an earlier sector can't make it loop.
        // Such a link ends the chain but keeps the FAT sectors counted so far. The end-of-chain
        // mark passes this test and stops the loop at its condition.
        if (next == kFreeSector || next <= difat) break;
        difat = next;
    }
    // No FAT sector at all describes no file (the formula would wrap to some 4 GiB).
    if (count == 0 || !last) return std::nullopt;
    // The buffer of the DIFAT sectors is used again here; count and last have already been taken
    // from it.
    if (*last >= fileSectors || !ReadFileSector(device, startSector, uint64_t{*last} + 1, sector)) return std::nullopt;
    const uint64_t used = LastUsedEntry(sector);
    // All FAT sectors but the last count as full, whatever they hold, and the added 1 is the
    // header sector. Three FAT sectors with 40 entries used in the last give (2 * 128 + 40 + 1) *
    // 512 = 152064 bytes.
    return ((count - 1) * kEntriesPerSector + used + 1) * kSectorSize;
}

// Step B: 4096-byte sectors, at most the 109 FAT sectors the header lists.
std::optional<uint64_t> LargeSectorSize(IStorageDevice* device, uint64_t startSector, velta::ByteReader& header,
                                        uint64_t maxBytes) {
    constexpr uint64_t kBytes = uint64_t{1} << kLargeSectorShift;
    constexpr uint64_t kDeviceSectors = kBytes / kSectorSize;
    const uint32_t fatSectors = header.le32(kFatSectorsOffset);
    // This range also keeps the index below inside the header: entry 109 is read at 76 + 108 * 4 =
    // 508. A count of 0 would make the subtraction wrap.
    if (fatSectors == 0 || fatSectors > kHeaderDifatEntries) return std::nullopt;
    uint64_t used = 0;
    const uint32_t lastFat = header.le32(kHeaderDifatOffset + (fatSectors - 1) * 4);
    // If the last listed entry is free, used stays 0 and the size ends with the range of the FAT
    // sectors before it.
    if (lastFat != kFreeSector) {
        if ((uint64_t{lastFat} + 1) * kBytes > maxBytes) return std::nullopt;
        Sector sector{};
        // One FAT sector covers eight device sectors, read from the last to the first, so the
        // first one with a used entry holds the highest. The header takes up a whole 4096-byte
        // sector too, hence the 1 added to lastFat.
        for (uint64_t i = kDeviceSectors; i > 0; --i) {
            if (!ReadFileSector(device, startSector, (uint64_t{lastFat} + 1) * kDeviceSectors + i - 1, sector)) {
                return std::nullopt;
            }
            const uint64_t last = LastUsedEntry(sector);
            if (last != 0) {
                // If the third device sector (i = 3) has its fifth entry as the last in use, used
                // is 5 + 2 * 128 = 261.
                used = last + (i - 1) * kEntriesPerSector;
                break;
            }
        }
    }
    // Each 4096-byte FAT sector holds 1024 entries. Two FAT sectors with 261 entries used in the
    // second give (1024 + 261 + 1) * 4096 = 5267456 bytes.
    return ((kBytes / 4) * (fatSectors - 1) + used + 1) * kBytes;
}

}  // namespace

// Tests the four directory entries of one sector against a table of stream names and returns 0
// when no rule matches. Most rules tie a name to certain positions, so the same streams in another
// order may not match.
uint32_t CompoundDocumentType(std::span<const uint8_t, 512> directorySector, CompoundRuleOrder order) {
    std::span<const uint8_t> e[kRuleEntries];
    for (size_t i = 0; i < kRuleEntries; ++i) e[i] = directorySector.subspan(i * kEntryBytes, kEntryBytes);
    auto anyOf = [&](std::initializer_list<size_t> entries, std::string_view name) {
        for (size_t i : entries) {
            if (EntryNamed(e[i], name)) return true;
        }
        return false;
    };
    // Three types share the PerfectOffice stream names. The fourth entry's name is tested first,
    // then the class id of the first entry; the choice counts only if the PerfectOffice rule in
    // the table matches.
    uint32_t perfectOffice = kRawTypeWpd;
    if (EntryNamed(e[3], "\x05SummaryInformation")) {
        perfectOffice = kRawTypeShw;
    } else if (ClassIdIsZero(e[0])) {
        perfectOffice = kRawTypeWpg;
    }
    // Every rule is evaluated before the loop, and the table's order settles double matches. With
    // "WordDocument" in entry 0 and "Workbook" in entry 1, FirstMatch gives kRawTypeDoc and
    // LastMatch kRawTypeXls, so moving a row can change the result.
    const Rule rules[] = {
        {kRawTypeDoc, anyOf({0, 1, 2, 3}, "WordDocument")},
        {kRawTypeXls, anyOf({1, 2}, "Workbook") || anyOf({1, 2}, "Book")},
        {kRawTypePpt, anyOf({1, 2, 3}, "PowerPoint Document")},
        {kRawTypePpt, EntryNamed(e[1], "Pictures", false)},
        {kRawTypePpt, EntryNamed(e[1], "PP40")},
        {kRawTypeMax, anyOf({1, 2, 3}, "Scene")},
        {kRawTypeVsd, EntryNamed(e[1], "VisioDocument")},
        {perfectOffice, EntryNamed(e[1], "PerfectOffice_MAIN") && EntryNamed(e[2], "PerfectOffice_OBJECTS")},
        {kRawTypePub, EntryNamed(e[1], "Objects") && EntryNamed(e[2], "Quill") && EntryNamed(e[3], "Escher")},
        {kRawTypeQpw, EntryNamed(e[1], "NativeContent_MAIN")},
        {kRawTypeMpp, EntryNamed(e[1], "\x01" "CompObj") && EntryNamed(e[2], "   19") && EntryNamed(e[3], "   29")},
        {kRawTypeAdp, EntryNamed(e[1], "PropData") && EntryNamed(e[2], "Forms") && EntryNamed(e[3], "Reports")},
    };
    uint32_t type = 0;
    for (const Rule& rule : rules) {
        if (!rule.matches) continue;
        if (order == CompoundRuleOrder::FirstMatch) return rule.type;
        type = rule.type;
    }
    return type;
}

bool FileOLEAnalyser::HeaderMatches(SectorBytes sector, uint32_t /*type*/, uint64_t /*fileSize*/) {
    return std::memcmp(sector.data(), kSignature, sizeof kSignature) == 0;
}

bool FileOLEAnalyser::Identify(SectorBytes sector, CRawFileInfo& hit) {
    if (std::memcmp(sector.data(), kSignature, sizeof kSignature) != 0) return false;
    hit.typeCode = typeCode;
    return true;
}

// Takes the size from the FAT first and then the type from the directory, replacing the type code
// that Identify set. The hit is written only on the paths that return true, so a rejected one
// keeps its former size and type.
bool FileOLEAnalyser::DetermineLength(CRawFileInfo& hit, IStorageDevice* device) {
    const uint64_t maxBytes = MaxRawFileBytes();
    SectorWindowReader reader(device, hit.startSector);
    std::optional<velta::ByteReader> at = reader.GetAt(0);
    if (!at) return false;
    Sector headerBytes{};
    std::memcpy(headerBytes.data(), at->data(), headerBytes.size());
    velta::ByteReader header(headerBytes.data(), headerBytes.size());
    if (header.le16(kByteOrderOffset) != kByteOrderMark) return false;
    const uint16_t shift = header.le16(kSectorShiftOffset);
    const uint32_t firstDirectory = header.le32(kFirstDirectoryOffset);

    // A FAT can look plausible in a damaged file, so without a directory to confirm it only a size
    // of up to 10 MiB is accepted, under the general type kRawTypeMof.
    auto keepWithoutDirectory = [&](uint64_t size) {
        if (size > kUnreadDirectoryLimit) return false;
        hit.typeCode = kRawTypeMof;
        hit.size = size;
        return true;
    };
    auto keep = [&](uint64_t size, uint32_t type) {
        // A directory that was read but matches no rule still keeps the file, here without the 10
        // MiB limit.
        hit.typeCode = type != 0 ? type : uint32_t{kRawTypeMof};
        hit.size = size;
        return true;
    };

    Sector directory{};
    if (shift == kSmallSectorShift) {
        const std::optional<uint64_t> size = SmallSectorSize(device, hit.startSector, header, maxBytes);
        if (!size || *size > maxBytes) return false;
        // The range test comes first, so a directory number beyond the largest file is never read
        // from the device.
        if (uint64_t{firstDirectory} >= maxBytes / kSectorSize ||
            !ReadFileSector(device, hit.startSector, uint64_t{firstDirectory} + 1, directory)) {
            return keepWithoutDirectory(*size);
        }
        // Only the first 512 bytes of the directory are looked at, which is its first four
        // entries.
        return keep(*size, CompoundDocumentType(directory, CompoundRuleOrder::LastMatch));
    }
    if (shift != kLargeSectorShift) return false;
    constexpr uint64_t kDeviceSectors = (uint64_t{1} << kLargeSectorShift) / kSectorSize;
    const std::optional<uint64_t> size = LargeSectorSize(device, hit.startSector, header, maxBytes);
    if (!size || *size > maxBytes) return false;
    if ((uint64_t{firstDirectory} + 1) * kDeviceSectors * kSectorSize >= maxBytes) return keepWithoutDirectory(*size);
    // The 4096-byte directory sector holds 32 entries, tested in groups of four. The positions in
    // the rules count within a group: for i = 1, entries 4 to 7 stand as 0 to 3. The first group
    // that gives a type ends the search.
    for (uint64_t i = 0; i < kDeviceSectors; ++i) {
        if (!ReadFileSector(device, hit.startSector, (uint64_t{firstDirectory} + 1) * kDeviceSectors + i, directory)) {
            // A read that fails after some groups without a match is treated like an unreadable
            // directory, so the 10 MiB limit applies.
            return keepWithoutDirectory(*size);
        }
        if (const uint32_t type = CompoundDocumentType(directory, CompoundRuleOrder::FirstMatch); type != 0) {
            return keep(*size, type);
        }
    }
    return keep(*size, kRawTypeMof);
}
