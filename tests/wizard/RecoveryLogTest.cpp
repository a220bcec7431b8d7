// The recovery log's lines, written through the real log and compared byte for byte with a golden file.
#include <cstring>
#include <gtest/gtest.h>
#include <regex>
#include <string>

#include "engine/search/CSearchedPartitionInfo.h"
#include "engine/search/FoundPartition.h"
#include "platform/Log.h"
#include "storage/device/DeviceListItem.h"
#include "support/TestSupport.h"
#include "wizard/RecoveryLog.h"

using namespace velta::test;

namespace {

// Fills in the eight fields set below and leaves the rest of the record as its constructor made
// it. The three 64-bit counts sit among 32-bit ones in the argument list, so a swapped pair would
// still compile.
CSearchedPartitionInfo Candidate(uint32_t fs, double score, int64_t files, int64_t folders, int64_t start, int64_t cluster0,
                                 uint32_t spc, int64_t total) {
    CSearchedPartitionInfo c;
    c.fileSystemType = fs;
    c.rankScore = score;
    c.matchedFiles = files;
    c.matchedFolders = folders;
    c.startSector = start;
    c.cluster0Sector = cluster0;
    c.sectorsPerCluster = spc;
    c.totalSectors = total;
    return c;
}

// What the log holds without the time stamp and kind that open each entry.
std::string Bodies(const std::string& log) {
    return std::regex_replace(log, std::regex("(^|\n)[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2} I "), "$1");
}

TEST(RecoveryLog, EveryLineMatchesTheGoldenFileByteForByte) {
    const std::string dir = ScratchDir("recovery-log");
    const std::string path = dir + "/ZarnLog.log";
    // The level and path must be set before the first line is logged, and without a log the rest
    // of the test has nothing to compare.
    ASSERT_TRUE(InitLog(path.c_str(), 2, 0));
    for (int step = 0; step < kRecoveryLogSteps; ++step) LogRecoveryMode(step);
    LogRecoveryMode(14);  // outside the table: nothing
    LogRecoveryMode(-1);

    DeviceListItem volume;
    volume.driveLetter = 'C';
    std::snprintf(volume.label, sizeof volume.label, "%s", "TESTVOL");
    volume.fileSystemType = 2;
    LogSearchDeviceLine(volume, true);
    DeviceListItem unnamed;
    unnamed.driveLetter = '*';
    unnamed.fileSystemType = 42;
    LogSearchDeviceLine(unnamed, false);
    DeviceListItem image;
    image.kind = kDeviceEntryImage;
    std::snprintf(image.caption, sizeof image.caption, "%s", "backup (F:\\ FAT32)");
    std::snprintf(image.imagePath, sizeof image.imagePath, "%s", "/tmp/b.edi");
    LogSearchDeviceLine(image, true);

    LogLostSearchDeviceLine({false, true, "Acme  Stick  USB", "", ""}, true);
    LogLostSearchDeviceLine({false, false, "QEMU HARDDISK  ATA", "", ""}, false);
    LogLostSearchDeviceLine({true, false, "", "disk.img", "/tmp/d.edi"}, true);

    // The three candidates differ in type, score and size, so a column that shifts with the width
    // of its number shows up in the comparison.
    const CSearchedPartitionInfo a = Candidate(3, 97.5, 120, 14, 2048, 2048, 8, 32768);
    const CSearchedPartitionInfo b = Candidate(2, 1.0, 0, 0, 69632, 70266, 1, 81920);
    // Only the low 32 bits of the count print, as a signed number.
    const CSearchedPartitionInfo c = Candidate(7, 12345678.9, 7, 3, 0, 63, 64, 0x180000000LL);
    // The count of c, 0x180000000, has the low half 0x80000000, which prints as -2147483648.
    LogSearchedPartitions({&a, &b, &c});
    // An empty list is logged too, so the golden file also fixes what is written for a search that
    // found nothing.
    LogSearchedPartitions({});

    FoundPartition fat;
    fat.start = 2048;
    fat.sectors = 32768;
    fat.fileSystemType = 1;
    FoundPartition ntfs;
    // The first partition ends before sector 2048 + 32768 = 34816, and this one starts 63 sectors
    // later.
    ntfs.start = 34879;
    ntfs.sectors = 65536;
    ntfs.fileSystemType = 3;
    LogLostPartitions({&fat, &ntfs});
    LogLostPartitions({});

    LogRecoveredCount(9, 10, "/tmp/out");
    // Closed before the file is read back, so that no entry still held by the log is absent from
    // the comparison.
    CloseLog();

    const std::string golden = ReadFileBytes(SourcePath("tests/wizard/golden/recovery-log.txt"));
    // An empty golden file would match an empty log, so it stops the test here.
    ASSERT_FALSE(golden.empty());
    EXPECT_EQ(Bodies(ReadFileBytes(path)), golden);
}

// Names are padded on the left. UNKNOWN already fills the seven characters, and it stands both for
// type 7 and for numbers past the table, up to 0xFFFFFFFF.
TEST(RecoveryLog, TypeNamesArePaddedToSevenCharacters) {
    const struct {
        uint32_t type;
        const char* name;
    } rows[] = {{0, "  FAT12"}, {1, "  FAT16"}, {2, "  FAT32"}, {3, "   NTFS"}, {4, "   EXT2"}, {5, "   EXT3"},
                {6, "    RAW"}, {7, "UNKNOWN"}, {8, "  EXFAT"}, {9, "UNKNOWN"}, {0xFFFFFFFF, "UNKNOWN"}};
    for (const auto& r : rows) EXPECT_EQ(PaddedFileSystemName(r.type), r.name) << r.type;
}

TEST(RecoveryLog, AStoredLabelWithoutTerminatorIsReadToItsSize) {
    DeviceListItem item;
    item.driveLetter = 'Z' + 1;  // past Z: no letter
    std::memset(item.label, 'L', sizeof item.label);
    item.fileSystemType = 3;
    // The 100 is the size of the label field, filled to its last byte, so reading on past it would
    // add characters and fail. The type name carries no padding in this line.
    EXPECT_EQ(FormatSearchDeviceLine(item, true), "Quick searching partition device - *:" + std::string(100, 'L') + "(NTFS)");
}

}  // namespace
