// The two metadata files every freshly formatted NTFS volume holds with the same content: the attribute
// definitions and the upper-case table. A sector equal to one of theirs is evidence of a volume's metadata.
#include "NtfsReferenceTables.h"

#include <array>
#include <cstring>

#include "platform/ByteReader.h"

namespace {

struct AttrDefRow {
    const char16_t* name;
    uint32_t type;
    uint32_t flags;
    int64_t minimum;
    int64_t maximum;
};

constexpr AttrDefRow kAttrDefRows[] = {
    {u"$STANDARD_INFORMATION", 0x10, 0x40, 48, 72},
    {u"$ATTRIBUTE_LIST", 0x20, 0x80, 0, -1},
    {u"$FILE_NAME", 0x30, 0x42, 68, 578},
    {u"$OBJECT_ID", 0x40, 0x40, 0, 256},
    {u"$SECURITY_DESCRIPTOR", 0x50, 0x80, 0, -1},
    {u"$VOLUME_NAME", 0x60, 0x40, 2, 256},
    {u"$VOLUME_INFORMATION", 0x70, 0x40, 12, 12},
    {u"$DATA", 0x80, 0, 0, -1},
    {u"$INDEX_ROOT", 0x90, 0x40, 0, -1},
    {u"$INDEX_ALLOCATION", 0xA0, 0x80, 0, -1},
    {u"$BITMAP", 0xB0, 0x80, 0, -1},
    {u"$REPARSE_POINT", 0xC0, 0x80, 0, 16384},
    {u"$EA_INFORMATION", 0xD0, 0x40, 8, 8},
    {u"$EA", 0xE0, 0, 0, 65536},
    {u"$LOGGED_UTILITY_STREAM", 0x100, 0x80, 0, 65536},
};
constexpr size_t kAttrDefEntryBytes = 160;
constexpr size_t kAttrDefNameBytes = 128;

// The upper-case table as mkntfs writes it: the code units that differ from their own value, as runs
// {first, count, step, difference}: units first, first + step, ... map to unit + difference.
struct UpCaseRun {
    uint16_t first;
    uint16_t count;
    uint16_t step;
    int32_t difference;
};

constexpr UpCaseRun kUpCaseRuns[] = {
    {0x0061, 26, 1, -32}, {0x00E0, 23, 1, -32}, {0x00F8, 7, 1, -32}, {0x00FF, 1, 1, 121}, {0x0101, 24, 2, -1},
    {0x0133, 3, 2, -1}, {0x013A, 8, 2, -1}, {0x014B, 23, 2, -1}, {0x017A, 3, 2, -1}, {0x0180, 1, 1, 195},
    {0x0183, 2, 2, -1}, {0x0188, 1, 1, -1}, {0x018C, 1, 1, -1}, {0x0192, 1, 1, -1}, {0x0195, 1, 1, 97},
    {0x0199, 1, 1, -1}, {0x019A, 1, 1, 163}, {0x019E, 1, 1, 130}, {0x01A1, 3, 2, -1}, {0x01A8, 1, 1, -1},
    {0x01AD, 1, 1, -1}, {0x01B0, 1, 1, -1}, {0x01B4, 2, 2, -1}, {0x01B9, 1, 1, -1}, {0x01BD, 1, 1, -1},
    {0x01BF, 1, 1, 56}, {0x01C6, 1, 1, -2}, {0x01C9, 1, 1, -2}, {0x01CC, 1, 1, -2}, {0x01CE, 8, 2, -1},
    {0x01DD, 1, 1, -79}, {0x01DF, 9, 2, -1}, {0x01F3, 1, 1, -2}, {0x01F5, 1, 1, -1}, {0x01F9, 20, 2, -1},
    {0x0223, 9, 2, -1}, {0x023C, 1, 1, -1}, {0x0242, 1, 1, -1}, {0x0247, 5, 2, -1}, {0x0250, 1, 1, 10783},
    {0x0251, 1, 1, 10780}, {0x0253, 1, 1, -210}, {0x0254, 1, 1, -206}, {0x0256, 2, 1, -205}, {0x0259, 1, 1, -202},
    {0x025B, 1, 1, -203}, {0x0260, 1, 1, -205}, {0x0263, 1, 1, -207}, {0x0268, 1, 1, -209}, {0x0269, 1, 1, -211},
    {0x026B, 1, 1, 10743}, {0x026F, 1, 1, -211}, {0x0271, 1, 1, 10749}, {0x0272, 1, 1, -213}, {0x0275, 1, 1, -214},
    {0x027D, 1, 1, 10727}, {0x0280, 1, 1, -218}, {0x0283, 1, 1, -218}, {0x0288, 1, 1, -218}, {0x0289, 1, 1, -69},
    {0x028A, 2, 1, -217}, {0x028C, 1, 1, -71}, {0x0292, 1, 1, -219}, {0x0371, 2, 2, -1}, {0x0377, 1, 1, -1},
    {0x037B, 3, 1, 130}, {0x03AC, 1, 1, -38}, {0x03AD, 3, 1, -37}, {0x03B1, 17, 1, -32}, {0x03C3, 9, 1, -32},
    {0x03CC, 1, 1, -64}, {0x03CD, 2, 1, -63}, {0x03D7, 1, 1, -8}, {0x03D9, 12, 2, -1}, {0x03F2, 1, 1, 7},
    {0x03F8, 1, 1, -1}, {0x03FB, 1, 1, -1}, {0x0430, 32, 1, -32}, {0x0450, 16, 1, -80}, {0x0461, 17, 2, -1},
    {0x048B, 27, 2, -1}, {0x04C2, 7, 2, -1}, {0x04CF, 1, 1, -15}, {0x04D1, 42, 2, -1}, {0x0561, 38, 1, -48},
    {0x1D79, 1, 1, 35332}, {0x1D7D, 1, 1, 3814}, {0x1E01, 75, 2, -1}, {0x1EA1, 48, 2, -1}, {0x1F00, 8, 1, 8},
    {0x1F10, 6, 1, 8}, {0x1F20, 8, 1, 8}, {0x1F30, 8, 1, 8}, {0x1F40, 6, 1, 8}, {0x1F51, 4, 2, 8}, {0x1F60, 8, 1, 8},
    {0x1F70, 2, 1, 74}, {0x1F72, 4, 1, 86}, {0x1F76, 2, 1, 100}, {0x1F78, 2, 1, 128}, {0x1F7A, 2, 1, 112},
    {0x1F7C, 2, 1, 126}, {0x1F80, 8, 1, 8}, {0x1F90, 8, 1, 8}, {0x1FA0, 8, 1, 8}, {0x1FB0, 2, 1, 8},
    {0x1FB3, 1, 1, 9}, {0x1FC3, 1, 1, 9}, {0x1FD0, 2, 1, 8}, {0x1FE0, 2, 1, 8}, {0x1FE5, 1, 1, 7}, {0x1FF3, 1, 1, 9},
    {0x214E, 1, 1, -28}, {0x2170, 16, 1, -16}, {0x2184, 1, 1, -1}, {0x24D0, 26, 1, -26}, {0x2C30, 47, 1, -48},
    {0x2C61, 1, 1, -1}, {0x2C65, 1, 1, -10795}, {0x2C66, 1, 1, -10792}, {0x2C68, 3, 2, -1}, {0x2C73, 1, 1, -1},
    {0x2C76, 1, 1, -1}, {0x2C81, 50, 2, -1}, {0x2D00, 38, 1, -7264}, {0xA641, 16, 2, -1}, {0xA663, 6, 2, -1},
    {0xA681, 12, 2, -1}, {0xA723, 7, 2, -1}, {0xA733, 31, 2, -1}, {0xA77A, 2, 2, -1}, {0xA77F, 5, 2, -1},
    {0xA78C, 1, 1, -1}, {0xFF41, 26, 1, -32}
};

struct Tables {
    std::array<uint8_t, kAttrDefReferenceBytes> attrDef{};
    std::array<uint8_t, kUpCaseReferenceBytes> upCase{};
    // Reference sector whose first code unit is the index; -1 for none (several sectors never share one).
    std::array<int16_t, 65536> upCaseSectorByFirstUnit{};
    // One word of each reference sector that is not zero (the $AttrDef sectors begin inside the zero padding of a
    // row): nearly every sector of a disk, zero ones included, differs there, so one load rules it out before a
    // full comparison.
    struct Probe {
        size_t offset = 0;
        uint64_t word = 0;
    };
    std::array<Probe, kAttrDefReferenceSectors> attrDefProbes{};
    std::array<uint32_t, kUpCaseReferenceSectors> upCaseHeads{};
    // Which code units begin a reference sector, as bits: small enough to stay in the first-level cache, where the
    // table above is asked for a random unit by nearly every sector of a disk.
    std::array<uint64_t, 65536 / 64> upCaseFirstUnits{};

    Tables() {
        velta::ByteWriter a(attrDef.data(), attrDef.size());
        size_t at = 0;
        for (const AttrDefRow& row : kAttrDefRows) {
            for (size_t i = 0; row.name[i] != 0 && 2 * i < kAttrDefNameBytes; ++i) a.le16(at + 2 * i, row.name[i]);
            a.le32(at + 128, row.type);
            a.le32(at + 140, row.flags);
            a.le64(at + 144, static_cast<uint64_t>(row.minimum));
            a.le64(at + 152, static_cast<uint64_t>(row.maximum));
            at += kAttrDefEntryBytes;
        }
        std::array<uint16_t, 65536> units{};
        for (size_t i = 0; i < units.size(); ++i) units[i] = static_cast<uint16_t>(i);
        for (const UpCaseRun& run : kUpCaseRuns) {
            for (uint32_t k = 0; k < run.count; ++k) {
                const uint32_t unit = run.first + k * run.step;
                units[unit] = static_cast<uint16_t>(static_cast<int32_t>(unit) + run.difference);
            }
        }
        velta::ByteWriter u(upCase.data(), upCase.size());
        for (size_t i = 0; i < units.size(); ++i) u.le16(2 * i, units[i]);
        upCaseSectorByFirstUnit.fill(-1);
        for (int16_t s = 0; s < static_cast<int16_t>(kUpCaseReferenceSectors); ++s) {
            const uint16_t first = units[static_cast<size_t>(s) * 256];
            upCaseSectorByFirstUnit[first] = s;
            upCaseFirstUnits[first / 64] |= uint64_t{1} << (first % 64);
        }
        for (size_t s = 0; s < kAttrDefReferenceSectors; ++s) {
            for (size_t at = 0; at < 512; at += 8) {
                std::memcpy(&attrDefProbes[s].word, attrDef.data() + s * 512 + at, 8);
                attrDefProbes[s].offset = at;
                if (attrDefProbes[s].word != 0) break;
            }
        }
        for (size_t s = 0; s < kUpCaseReferenceSectors; ++s) std::memcpy(&upCaseHeads[s], upCase.data() + s * 512, 4);
    }
};

const Tables& GetTables() {
    static const Tables tables;
    return tables;
}

}  // namespace

const uint8_t* AttrDefReference() { return GetTables().attrDef.data(); }
const uint8_t* UpCaseReference() { return GetTables().upCase.data(); }

int MatchAttrDefSector(const uint8_t* sector) {
    const Tables& tables = GetTables();
    for (size_t s = 0; s < kAttrDefReferenceSectors; ++s) {
        uint64_t word;
        std::memcpy(&word, sector + tables.attrDefProbes[s].offset, sizeof word);
        if (word == tables.attrDefProbes[s].word && std::memcmp(sector, tables.attrDef.data() + s * 512, 512) == 0) {
            return static_cast<int>(s);
        }
    }
    return -1;
}

int MatchUpCaseSector(const uint8_t* sector) {
    const Tables& tables = GetTables();
    const uint16_t first = static_cast<uint16_t>(sector[0] | (sector[1] << 8));
    if ((tables.upCaseFirstUnits[first / 64] & (uint64_t{1} << (first % 64))) == 0) return -1;
    const int s = tables.upCaseSectorByFirstUnit[first];
    if (s < 0) return -1;
    uint32_t head;
    std::memcpy(&head, sector, sizeof head);
    if (head != tables.upCaseHeads[static_cast<size_t>(s)]) return -1;
    return std::memcmp(sector, tables.upCase.data() + static_cast<size_t>(s) * 512, 512) == 0 ? s : -1;
}
