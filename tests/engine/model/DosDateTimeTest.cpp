// The DOS date and time words of a FAT directory entry as file times.
#include <gtest/gtest.h>

#include <string>

#include "engine/model/FileTime.h"
#include "platform/ByteReader.h"
#include "support/TestSupport.h"

// Checks the conversion of packed date and time words to file times from two sides. A table feeds
// hand-packed words, valid and invalid, through DosDateTimeToFileTime and compares the result with
// Unix seconds moved to the 1601 epoch. The second test lets outside tools write a real FAT image,
// finds the directory entry by walking the boot sector's geometry and converts the words stored
// there.
struct DosCase {
    uint16_t date, time;
    bool valid;
    uint64_t unixSeconds;
};

class DosDateTimes : public ::testing::TestWithParam<DosCase> {};

TEST_P(DosDateTimes, Convert) {
    const DosCase& c = GetParam();
    FILETIME t = 0;
    ASSERT_EQ(DosDateTimeToFileTime(c.date, c.time, &t), c.valid);
    if (c.valid) {
        // File times count 100 ns ticks from 1601: 11644473600 seconds lie between 1601 and 1970,
        // and each second is 10000000 ticks.
        EXPECT_EQ(t, (c.unixSeconds + 11644473600ull) * 10000000ull);
    }
}

// Nothing is range-checked, so invalid fields survive the packing: month 13 still fits its four
// bits and Date(2000, 13, 1) gives 20 << 9 | 13 << 5 | 1 = 10657.
constexpr uint16_t Date(int y, int m, int d) { return static_cast<uint16_t>((y - 1980) << 9 | m << 5 | d); }
constexpr uint16_t Time(int h, int mi, int s) { return static_cast<uint16_t>(h << 11 | mi << 5 | s / 2); }

// Seconds are stored halved, so 58 becomes 29 and the raw time word 30 stands for an impossible 60
// seconds. Year 2107 is the last one that seven bits can hold (1980 + 127).
INSTANTIATE_TEST_SUITE_P(FileProperties, DosDateTimes,
                         ::testing::Values(DosCase{Date(1980, 1, 1), 0, true, 315532800},
                                           DosCase{Date(2024, 2, 29), Time(23, 59, 58), true, 1709251198},
                                           DosCase{Date(2107, 12, 31), Time(12, 0, 0), true, 4354776000},
                                           DosCase{Date(2023, 2, 29), 0, false, 0},
                                           DosCase{Date(2000, 13, 1), 0, false, 0},
                                           DosCase{Date(2000, 0, 1), 0, false, 0},
                                           DosCase{Date(2000, 1, 0), 0, false, 0},
                                           DosCase{Date(2000, 4, 31), 0, false, 0},
                                           DosCase{Date(2000, 1, 1), Time(24, 0, 0), false, 0},
                                           DosCase{Date(2000, 1, 1), Time(0, 60, 0), false, 0},
                                           DosCase{Date(2000, 1, 1), 30, false, 0}),
                         [](const auto& info) {
                             return "date" + std::to_string(info.param.date) + "_time" + std::to_string(info.param.time);
                         });

// mtools writes the directory entry; its date and time words convert to the file's own modification time.
TEST(FileProperties, DosTimeOfAnMtoolsCopy) {
    for (const char* tool : {"mkfs.fat", "mcopy"}) {
        ASSERT_TRUE(velta::test::ToolsInstalled({tool}));
    }
    const std::string dir = velta::test::ScratchDir("fat");
    const std::string img = dir + "/fat.img";
    ASSERT_EQ(velta::test::RunShell("cd " + dir + " && printf hello > hello.txt && TZ=UTC touch -d '2021-06-15 13:45:22' hello.txt && "
                                    "mkfs.fat -C -i 12345678 -n VELTA " + img + " 1024 >/dev/null && "
                                    "TZ=UTC MTOOLS_SKIP_CHECK=1 mcopy -m -i " + img + " hello.txt ::/HELLO.TXT"),
              0);
    const std::string image = velta::test::ReadFileBytes(img);
    velta::ByteReader boot(image.data(), 512);
    // The root directory follows the reserved sectors and all FAT copies: (reserved + copies *
    // sectors per FAT) * bytes per sector.
    const uint64_t rootDir = (uint64_t{boot.le16(0x0E)} + uint64_t{boot.u8(0x10)} * boot.le16(0x16)) * boot.le16(0x0B);
    size_t entry = std::string::npos;
    for (size_t at = rootDir; at + 32 <= rootDir + uint64_t{boot.le16(0x11)} * 32; at += 32) {
        // The entry holds the name in 8.3 form, padded with spaces to 11 bytes and without the
        // dot.
        if (image.compare(at, 11, "HELLO   TXT") == 0) entry = at;
    }
    ASSERT_NE(entry, std::string::npos);
    velta::ByteReader e(image.data() + entry, 32);
    FILETIME t = 0;
    ASSERT_TRUE(DosDateTimeToFileTime(e.le16(24), e.le16(22), &t));
    // 1623764722 is 2021-06-15 13:45:22 UTC. The even second loses nothing to the two-second
    // resolution.
    EXPECT_EQ(t, (1623764722ull + 11644473600ull) * 10000000ull);
}
