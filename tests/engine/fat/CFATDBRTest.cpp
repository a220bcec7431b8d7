// Boot sectors written by mkfs.fat and mkfs.exfat, classified and measured against what minfo and dump.exfat print.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <regex>
#include <sstream>

#include "FatTestSupport.h"
#include "engine/fat/CFATDBR.h"
#include "support/TestSupport.h"

using namespace velta::test;

namespace {

// "key: value" lines of a tool's report, value's first number.
std::map<std::string, uint64_t> NumberedLines(const std::string& text, const char* separator) {
    std::map<std::string, uint64_t> out;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        // The line is cut at the first separator, and a line without it is skipped. The key loses
        // trailing blanks but keeps leading ones, so a lookup must spell it as the tool prints it.
        const size_t at = line.find(separator);
        if (at == std::string::npos) continue;
        std::string key = line.substr(0, at);
        while (!key.empty() && (key.back() == ' ' || key.back() == '\t')) key.pop_back();
        std::smatch m;
        const std::string rest = line.substr(at + std::strlen(separator));
        // The hex form comes first in the pattern so that "0x20" is taken whole and not as "0".
        // Base 0 then lets the prefix decide: "0x20" gives 32 and "20" gives 20. A value without
        // digits leaves no entry, and a repeated key keeps its last number.
        if (std::regex_search(rest, m, std::regex("(0x[0-9a-fA-F]+|[0-9]+)")))
            out[key] = std::stoull(m[1].str(), nullptr, 0);
    }
    return out;
}

struct FatCase {
    const char* name;
    const char* mkfsArgs;  // after mkfs.fat
    // Size of the image file, from which mkfs.fat derives the sector count: 1474560 bytes are 2880
    // sectors of 512.
    uint64_t bytes;
    uint32_t type;
};

// GoogleTest finds this by argument-dependent lookup and prints the case name in failures instead
// of the raw bytes of the struct.
void PrintTo(const FatCase& c, std::ostream* os) { *os << c.name; }

class RealFatBootSector : public ::testing::TestWithParam<FatCase> {};

}  // namespace

TEST_P(RealFatBootSector, GeometryEqualsMinfo) {
    ASSERT_TRUE(ToolsInstalled({"mkfs.fat", "minfo"}));
    const FatCase& c = GetParam();
    const std::string img = ScratchDir("dbr") + "/v.img";
    ASSERT_EQ(RunShell("truncate -s " + std::to_string(c.bytes) + " " + img + " && mkfs.fat " + c.mkfsArgs + " " + img +
                       " >/dev/null 2>&1"), 0);
    std::string report;
    // The variable makes mtools skip its sanity checks on the geometry, which could otherwise
    // refuse an image.
    ASSERT_EQ(RunShell("MTOOLS_SKIP_CHECK=1 minfo -i " + img, &report), 0);
    // The report mixes "key: value" and "key=value" lines, so it is parsed once for each
    // separator. Looking up a missing key yields 0, so if the tool words a line differently, the
    // comparison fails wherever the boot sector's value is not 0.
    auto m = NumberedLines(report, ":");
    auto big = NumberedLines(report, "=");
    const std::string bytes = ReadBytesAt(img, 0, 512);
    ASSERT_EQ(bytes.size(), 512u);
    CFATDBR dbr(reinterpret_cast<const uint8_t*>(bytes.data()));
    ASSERT_EQ(dbr.GetType(), c.type);
    EXPECT_EQ(dbr.GetSectorsPerCluster(), m["cluster size"]);
    EXPECT_EQ(dbr.GetFirstFATSector(), m["reserved (boot) sectors"]);
    EXPECT_EQ(dbr.GetFATCount(), m["fats"]);
    EXPECT_EQ(dbr.GetRootEntryCount(), m["max available root directory slots"]);
    EXPECT_EQ(dbr.GetHiddenSectors(), m["hidden sectors"]);
    // The small size is a 16-bit sector count and is 0 when the volume does not fit it. The
    // floppy's 2880 sectors fit; a 64 MiB image has 131072 and is counted in the big size.
    const uint64_t total = m["small size"] ? m["small size"] : m["big size"];
    EXPECT_EQ(dbr.GetTotalSectors(), total);
    if (c.type == CFATDBR::kTypeFAT32) {
        EXPECT_EQ(dbr.GetFATSize(), big["Big fatlen"]);
        EXPECT_EQ(dbr.GetRootCluster(), big["rootCluster"]);
        // The factor 2 is the number of FAT copies mkfs.fat writes by default. FAT32 keeps its
        // root directory in clusters, so data starts right after the copies.
        EXPECT_EQ(dbr.GetDataStartSector(), m["reserved (boot) sectors"] + 2 * big["Big fatlen"]);
    } else {
        EXPECT_EQ(dbr.GetFATSize(), m["sectors per fat"]);
        EXPECT_EQ(dbr.GetRootCluster(), 0u);
        // The fixed root directory lies between the FATs and the data, with 16 entries of 32 bytes
        // in a sector. With one reserved sector, 9 sectors a FAT and 224 entries, data starts at 1
        // + 18 + 14 = 33.
        EXPECT_EQ(dbr.GetDataStartSector(),
                  m["reserved (boot) sectors"] + 2 * m["sectors per fat"] + m["max available root directory slots"] / 16);
    }
}

// The -h cases give the hidden sector count a value other than 0. The last case has at most 16384
// clusters, far below the usual FAT32 minimum of 65525, so its type cannot come from the cluster
// count. Case names become part of the test names and must stay unique, with letters, digits and
// underscores only.
INSTANTIATE_TEST_SUITE_P(
    MkfsFat, RealFatBootSector,
    ::testing::Values(FatCase{"fat12_floppy", "-F12 -s 1 -r 224", 1474560, CFATDBR::kTypeFAT12},
                      FatCase{"fat12_s4", "-F12 -s 4 -r 512", 4 << 20, CFATDBR::kTypeFAT12},
                      FatCase{"fat16_s2", "-F16 -s 2", 8 << 20, CFATDBR::kTypeFAT16},
                      FatCase{"fat16_s16", "-F16 -s 16 -h 63", 64 << 20, CFATDBR::kTypeFAT16},
                      FatCase{"fat32_s1", "-F32 -s 1", 40 << 20, CFATDBR::kTypeFAT32},
                      FatCase{"fat32_s8", "-F32 -s 8 -h 2048", 64 << 20, CFATDBR::kTypeFAT32}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ExFatBootSector, GeometryEqualsDumpExfat) {
    ASSERT_TRUE(ToolsInstalled({"mkfs.exfat", "dump.exfat"}));
    // The sizes give 8 and 256 sectors a cluster; the second would not fit the single byte FAT
    // uses for this count.
    for (const char* cluster : {"4K", "128K"}) {
        const std::string img = ScratchDir(std::string("ex") + cluster) + "/v.img";
        ASSERT_TRUE(MakeExFatImage(img, 64 << 20, cluster, "EXVOL"));
        std::string report;
        ASSERT_EQ(RunShell("dump.exfat " + img, &report), 0);
        auto m = NumberedLines(report, ":");
        const std::string bytes = ReadBytesAt(img, 0, 512);
        ASSERT_EQ(bytes.size(), 512u);
        CFATDBR dbr(reinterpret_cast<const uint8_t*>(bytes.data()));
        ASSERT_EQ(dbr.GetType(), CFATDBR::kTypeExFAT) << cluster;
        EXPECT_EQ(dbr.GetTotalSectors(), m["Volume Length(sectors)"]);
        EXPECT_EQ(dbr.GetFirstFATSector(), m["FAT Offset(sector offset)"]);
        EXPECT_EQ(dbr.GetFATSize(), m["FAT Length(sectors)"]);
        EXPECT_EQ(dbr.GetDataStartSector(), m["Cluster Heap Offset (sector offset)"]);
        EXPECT_EQ(dbr.GetRootCluster(), m["Root Cluster (cluster offset)"]);
        // exFAT stores the cluster size as a power of two: 3 bits mean 8 sectors, 8 bits mean 256.
        EXPECT_EQ(dbr.GetSectorsPerCluster(), 1u << m["Sector per Cluster bits"]);
        EXPECT_EQ(dbr.GetFATCount(), 1u);
    }
}

namespace {

// A FAT16 boot sector of mkfs.fat, changed at one field.
std::string MkfsBootSector(const char* args, uint64_t bytes) {
    const std::string img = ScratchDir("mut") + "/v.img";
    // A failed command gives an empty string, which has no sector to classify. On success the
    // sector is returned as mkfs.fat wrote it, with the FAT width chosen by args; the tests make
    // the changes.
    if (RunShell("truncate -s " + std::to_string(bytes) + " " + img + " && mkfs.fat " + args + " " + img +
                 " >/dev/null 2>&1") != 0)
        return {};
    return ReadBytesAt(img, 0, 512);
}

uint32_t TypeOf(std::string sector) { return CFATDBR(reinterpret_cast<const uint8_t*>(sector.data())).GetType(); }

}  // namespace

TEST(FatBootSectorMutations, AcceptanceFollowsTypeTextAndFields) {
    ASSERT_TRUE(ToolsInstalled({"mkfs.fat"}));
    const std::string fat16 = MkfsBootSector("-F16 -s 2", 8 << 20);
    const std::string fat12 = MkfsBootSector("-F12 -s 1 -r 224", 1474560);
    const std::string fat32 = MkfsBootSector("-F32 -s 1", 40 << 20);
    ASSERT_EQ(fat16.size(), 512u);
    // The sector is taken by value, so each check changes one field of an untouched original. As
    // many bytes are replaced as are put in, which keeps the length at 512 and later fields at
    // their offsets.
    auto with = [](std::string s, size_t at, const std::string& bytes) { return s.replace(at, bytes.size(), bytes); };

    // Letter case in the type text does not matter.
    EXPECT_EQ(TypeOf(with(fat16, 54, "fat16   ")), CFATDBR::kTypeFAT16);
    EXPECT_EQ(TypeOf(with(fat16, 16, std::string(1, '\1'))), CFATDBR::kTypeUnknown);   // one FAT
    EXPECT_EQ(TypeOf(with(fat16, 13, std::string(1, '\3'))), CFATDBR::kTypeUnknown);   // 3 sectors a cluster
    // 112 entries fill exactly 7 sectors, so the refusal is not about a partly filled sector. The
    // explicit length 2 keeps the NUL, which a plain C string would drop.
    EXPECT_EQ(TypeOf(with(fat16, 17, std::string("\x70\x00", 2))), CFATDBR::kTypeUnknown);  // 112 root entries
    EXPECT_EQ(TypeOf(with(fat16, 510, std::string("\x55\x00", 2))), CFATDBR::kTypeUnknown);
    // On FAT32 the type text is required: blanks alone make the sector unknown, though every other
    // field is still valid.
    EXPECT_EQ(TypeOf(with(fat32, 82, "        ")), CFATDBR::kTypeUnknown);
    // A FAT12 sector is FAT12 by its fields alone: 9 sectors a FAT, 224 root entries.
    EXPECT_EQ(TypeOf(with(fat12, 22, std::string("\x09\x00", 2))), CFATDBR::kTypeFAT12);
    EXPECT_EQ(TypeOf(with(fat12, 22, std::string("\xC9\x00", 2))), CFATDBR::kTypeUnknown);  // 201 sectors a FAT
    EXPECT_EQ(TypeOf(std::string(512, '\0')), CFATDBR::kTypeUnknown);
    // A null sector is accepted by the constructor and reads as a volume of no sectors.
    EXPECT_EQ(CFATDBR(nullptr).GetTotalSectors(), 0u);
}

// Some cameras pad the type text with NULs instead of blanks; anything else after the name is no FAT type text.
TEST(FatBootSectorMutations, TypeTextPaddedWithBlanksOrNuls) {
    ASSERT_TRUE(ToolsInstalled({"mkfs.fat"}));
    const std::string fat12 = MkfsBootSector("-F12 -s 1 -r 224", 1474560);
    const std::string fat16 = MkfsBootSector("-F16 -s 2", 8 << 20);
    const std::string fat32 = MkfsBootSector("-F32 -s 1", 40 << 20);
    ASSERT_EQ(fat32.size(), 512u);
    struct Case {
        const std::string* sector;
        size_t at;
        // Always the full 8 bytes of the field, built with an explicit length so that embedded
        // NULs survive.
        std::string text;
        uint32_t type;
    };
    // The accepted rows pad with NULs, or with NULs and a blank mixed. The refused ones have a
    // letter after a NUL, a tab, a missing digit, and a stray character in the very last byte, so
    // the whole field has to be checked.
    const Case cases[] = {
        {&fat12, 54, std::string("FAT12\0\0\0", 8), CFATDBR::kTypeFAT12},
        {&fat16, 54, std::string("FAT16\0\0\0", 8), CFATDBR::kTypeFAT16},
        {&fat16, 54, std::string("fat16\0 \0", 8), CFATDBR::kTypeFAT16},
        {&fat32, 82, std::string("FAT32\0\0\0", 8), CFATDBR::kTypeFAT32},
        {&fat16, 54, std::string("FAT16\0X\0", 8), CFATDBR::kTypeUnknown},
        {&fat16, 54, std::string("FAT16\t  ", 8), CFATDBR::kTypeUnknown},
        {&fat16, 54, std::string("FAT1\0\0\0\0", 8), CFATDBR::kTypeUnknown},
        {&fat32, 82, std::string("FAT32\0\0!", 8), CFATDBR::kTypeUnknown},
    };
    for (const Case& c : cases) {
        std::string sector = *c.sector;
        sector.replace(c.at, c.text.size(), c.text);
        EXPECT_EQ(TypeOf(sector), c.type) << c.at << " " << testing::PrintToString(c.text);
    }
}

TEST(ExFatBootSectorMutations, ShiftLimits) {
    // Built by hand from zeros. Volume length, heap offset and root cluster stay 0 and the sector
    // still counts as exFAT, so the type does not depend on them.
    std::string s(512, '\0');
    s.replace(3, 8, "EXFAT   ");
    s[110] = 1;
    s[108] = 9;
    s[84] = 1;
    s[510] = 0x55, s[511] = static_cast<char>(0xAA);
    // 16 is the largest shift accepted with 512-byte sectors: 65536 sectors, or 32 MiB, a cluster.
    // 17 is refused below.
    s[109] = 16;
    EXPECT_EQ(TypeOf(s), CFATDBR::kTypeExFAT);
    EXPECT_EQ(CFATDBR(reinterpret_cast<const uint8_t*>(s.data())).GetSectorsPerCluster(), 65536u);
    s[109] = 17;
    EXPECT_EQ(TypeOf(s), CFATDBR::kTypeUnknown);
    // The cluster shift returns to a valid value first, so that only the sector shift of 8,
    // meaning 256-byte sectors, can cause the refusal.
    s[109] = 3, s[108] = 8;
    EXPECT_EQ(TypeOf(s), CFATDBR::kTypeUnknown);
    // The sector shift is restored for the same reason, leaving the FAT count of 3 as the only bad
    // field.
    s[108] = 9, s[110] = 3;
    EXPECT_EQ(TypeOf(s), CFATDBR::kTypeUnknown);
}
