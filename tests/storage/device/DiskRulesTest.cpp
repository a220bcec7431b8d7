// The synthesised geometry, the disk-size rule, device-text trim, bus names and the stored identity record.
#include <cstring>
#include <gtest/gtest.h>

#include "storage/device/DiskGeometry.h"
#include "storage/device/DiskInfo.h"
#include "support/ParamName.h"

namespace {

// One call of ChooseDiskTotal, all in sectors: the total by geometry, the length the device
// reports (if known), the capacities of targets 0 and 1, and the size of a cylinder.
struct SizeCase {
    uint64_t chs;
    bool lengthKnown;
    uint64_t length, cap0, cap1, perCylinder, expected;
};

class DiskSizeRule : public ::testing::TestWithParam<SizeCase> {};

TEST_P(DiskSizeRule, PicksTheSource) {
    const SizeCase& c = GetParam();
    EXPECT_EQ(ChooseDiskTotal(c.chs, c.lengthKnown, c.length, c.cap0, c.cap1, c.perCylinder), c.expected);
}

// 255 heads of 63 sectors make a cylinder of 16065 sectors, so this is 16,065,000 sectors. A
// geometry of whole cylinders leaves out a remainder shorter than one cylinder, which is why a
// capacity is believed only within that margin.
constexpr uint64_t kChs = 1000 * 16065;

INSTANTIATE_TEST_SUITE_P(
    Cases, DiskSizeRule,
    ::testing::Values(SizeCase{kChs, true, kChs + 5000, 0, 0, 16065, kChs + 5000},      // length covers CHS
                      SizeCase{kChs, true, kChs - 1, 0, kChs + 10, 16065, kChs + 10},    // target 1 only
                      SizeCase{kChs, true, kChs - 1, kChs + 16065, 0, 16065, kChs},      // a whole cylinder more: ignored
                      SizeCase{kChs, false, 0, kChs + 3, kChs + 7, 16065, kChs + 3},     // target 0 first
                      SizeCase{kChs, true, kChs - 1, kChs, kChs, 16065, kChs},           // equal to CHS: not more
                      SizeCase{0, true, 7, 0, 0, 16065, 7}),
                         [](const auto& info) {
                             // The test framework needs unique names of letters, digits and
                             // underscores, so the numbers themselves make the name: the last case
                             // becomes chs0_length7_targets0_0.
                             const SizeCase& c = info.param;
                             return "chs" + std::to_string(c.chs) + (c.lengthKnown ? "_length" + std::to_string(c.length) : "_nolength") +
                                    "_targets" + std::to_string(c.cap0) + "_" + std::to_string(c.cap1);
                         });                            // smaller than a cylinder

// Whatever the drive's own sector size, the geometry and the total count 512-byte sectors (a 256 MiB drive of
// 4096-byte sectors has 524288 of them, not 524288 of 4096 bytes); only 512-byte drives have tables read.
TEST(SynthesisedGeometry, CountsFiveHundredTwelveByteSectorsAndNamesAnyOtherLogicalSize) {
    struct Case {
        uint64_t lengthBytes;
        uint32_t logical;
        int64_t cylinders;
        uint64_t total;
        const char* note;
    };
    // 256 MiB is 524288 sectors of 512 bytes. Divided by 16065 that gives 32 whole cylinders, or
    // 514080 sectors, with 10208 left over; 1 GiB gives 130 cylinders with 8702 left over.
    const Case cases[] = {
        {256ull << 20, 512, 32, 524288, ""},
        {256ull << 20, 4096, 32, 524288, "4096-byte sectors: partitions and file systems are not read; RAW carving still works"},
        {1ull << 30, 2048, 130, 2097152, "2048-byte sectors: partitions and file systems are not read; RAW carving still works"},
    };
    for (const Case& c : cases) {
        const DISK_GEOMETRY g = SynthesiseGeometry(c.lengthBytes, c.logical, 12);
        EXPECT_EQ(g.BytesPerSector, 512u) << c.logical;
        EXPECT_EQ(g.LogicalBytesPerSector, c.logical);
        EXPECT_EQ(g.Cylinders, c.cylinders) << c.lengthBytes;
        const uint64_t perCylinder = uint64_t{g.TracksPerCylinder} * g.SectorsPerTrack;
        // The length is divided by 512 and not by the logical size. For the 4096-byte drive the
        // latter would give 65536, less than the 514080 of the geometry, and the total would fall
        // back to the geometry and lose the remainder.
        EXPECT_EQ(ChooseDiskTotal(static_cast<uint64_t>(g.Cylinders) * perCylinder, true, c.lengthBytes / 512, 0, 0, perCylinder),
                  c.total);
        EXPECT_EQ(ReadsPartitionsOfSectorSize(c.logical), c.logical == 512);
        EXPECT_EQ(SectorSizeNote(c.logical), c.note);
    }
}

struct TrimCase {
    const char* in;
    const char* out;
};

class DeviceTextTrim : public ::testing::TestWithParam<TrimCase> {};

TEST_P(DeviceTextTrim, Trims) { EXPECT_EQ(TrimDeviceText(std::string(GetParam().in)), GetParam().out); }

// The first run of two or more spaces ends the text and leaves one space of itself, so whatever
// follows is dropped, as the L is here. A single leading space goes, a leading run leaves nothing,
// and a text of just one space stays as it is.
INSTANTIATE_TEST_SUITE_P(Cases, DeviceTextTrim,
                         ::testing::Values(TrimCase{"ABCDEFGHIJK    L", "ABCDEFGHIJK "}, TrimCase{"  WDC", ""},
                                           TrimCase{"WD C Blue 1", "WD C Blue 1"}, TrimCase{" X", "X"},
                                           TrimCase{" ", " "}, TrimCase{"", ""}, TrimCase{"ATA     ", "ATA "}),
                         [](const auto& info) { return velta::test::CaseName(info.param.in); });

}  // namespace

// A number without a name must give an empty string and not null, since EXPECT_STREQ tells the two
// apart. Different numbers may share a name, as 1 and 10 do.
TEST(BusTypeName, Table) {
    EXPECT_STREQ(BusTypeName(0), "");
    EXPECT_STREQ(BusTypeName(1), "SCSI Disk Device");
    EXPECT_STREQ(BusTypeName(3), "ATA Bus");
    EXPECT_STREQ(BusTypeName(7), "USB Device");
    EXPECT_STREQ(BusTypeName(8), "RAID Disk Device");
    EXPECT_STREQ(BusTypeName(9), "");
    // The buses Linux reports for SAS, SATA and NVMe disks.
    EXPECT_STREQ(BusTypeName(10), "SCSI Disk Device");
    EXPECT_STREQ(BusTypeName(11), "ATA Bus");
    EXPECT_STREQ(BusTypeName(17), "NVMe Disk Device");
    EXPECT_STREQ(BusTypeName(18), "");
}

TEST(DiskInfo, StoredLayoutRoundTrips) {
    DiskInfo info;
    info.busType = 7;
    std::snprintf(info.vendor, sizeof info.vendor, "Acme");
    std::snprintf(info.product, sizeof info.product, "Stick");
    std::snprintf(info.revision, sizeof info.revision, "1.0");
    std::snprintf(info.serialNumber, sizeof info.serialNumber, "SN42");
    std::snprintf(info.busName, sizeof info.busName, "USB Device");
    const DiskInfoBytes bytes = EncodeDiskInfo(info);
    EXPECT_EQ(bytes[0], 7);
    // The five texts start 260 bytes apart, at 4 + 260n, so the fifth is at 1044. Each is read up
    // to its first zero byte, so a missing terminator would show up as extra characters.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&bytes[4])), "Acme");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&bytes[264])), "Stick");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&bytes[524])), "1.0");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&bytes[784])), "SN42");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&bytes[1044])), "USB Device");
    const DiskInfo back = DecodeDiskInfo(bytes.data(), bytes.size());
    // Comparing whole records also covers the bytes behind each terminator, which the text checks
    // above do not look at.
    EXPECT_EQ(EncodeDiskInfo(back), bytes);

    DiskInfoBytes unterminated;
    // No byte is zero, so the decoder has to end the text itself: it gives up the last character
    // of the vendor field for the terminator. Without that, strlen would run on past the field.
    unterminated.fill('A');
    const DiskInfo loose = DecodeDiskInfo(unterminated.data(), unterminated.size());
    EXPECT_EQ(std::strlen(loose.vendor), kDiskInfoTextSize - 1);
}
