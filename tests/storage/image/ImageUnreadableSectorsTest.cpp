// Images of failing disks: every readable sector kept byte for byte, zeros for the unreadable ones, each bad sector
// asked for at most twice, and the count and runs reported.
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "ImageTestSupport.h"
#include "platform/ByteReader.h"
#include "platform/Log.h"
#include "storage/codec/ICompressor.h"
#include "storage/image/CImageFileDeviceWithDecompress.h"
#include "support/FixtureCache.h"
#include "support/ParamName.h"

using namespace velta::test;

namespace {

// The first sector of the file whose data starts with the fixture's marker for name.
uint64_t FileSector(const std::string& image, const std::string& name) {
    const std::string marker = "VELTA-FILE " + name + "\n";
    for (size_t at = image.find(marker); at != std::string::npos; at = image.find(marker, at + 1)) {
        if (at % kSectorSize == 0) return at / kSectorSize;
    }
    ADD_FAILURE() << "no data of " << name;
    return 0;
}

// Bad places of a real volume: file data (one sector, and a 64-sector run inside the big file), and the metadata
// its kind has.
std::vector<SectorRun> BadPlaces(const std::string& kind, const std::string& image) {
    velta::ByteReader boot(reinterpret_cast<const uint8_t*>(image.data()), kSectorSize);
    std::vector<SectorRun> bad{{FileSector(image, "small.txt") + 2, 1}, {FileSector(image, "big.bin") + 100, 64}};
    if (kind == "fat32") {
        bad.push_back({boot.le16(0x32), 1});      // the backup boot sector
        bad.push_back({boot.le16(0x0E) + 1u, 1});  // a sector of the first FAT
    } else {
        const uint64_t clusterSectors = boot.u8(0x0D) * uint64_t{boot.le16(0x0B)} / kSectorSize;
        bad.push_back({boot.le64(0x30) * clusterSectors + 70, 1});  // inside an MFT record
        bad.push_back({image.size() / kSectorSize - 1, 1});         // the backup boot sector
    }
    return bad;
}

struct ImageCase {
    const char* name;
    const char* kind;
    uint32_t method;
    unsigned threads;
};

class FailingDiskImage : public ::testing::TestWithParam<ImageCase> {};

TEST_P(FailingDiskImage, KeepsEveryReadableSectorAndCountsTheOthers) {
    const ImageCase& c = GetParam();
    std::string why;
    const std::string folder = CachedFixture("make-failing-device-volumes.sh", "", "failing-device-volumes", why);
    ASSERT_FALSE(folder.empty()) << why;
    const std::string image = ReadFileBytes(folder + "/" + c.kind + ".img");
    ASSERT_GT(image.size(), 0u);
    const std::vector<SectorRun> bad = BadPlaces(c.kind, image);
    MemoryDevice device(image);
    for (const SectorRun& r : bad) device.AddBadSectors(r.firstSector, r.sectorCount);
    device.KeepUnreadableRecord();
    const uint64_t total = device.GetTotalSectors();

    const std::string edi = ScratchDir("failing-image") + "/disk.edi";
    CCompressController controller;
    controller.SetSource(&device, "failing", 0, total, 255);
    controller.SetMethod(c.method);
    controller.SetCompressor(CreateCompressor(static_cast<int>(c.method)));
    controller.SetThreadCount(c.threads);
    controller.SetImagePath(edi.c_str());
    std::string log;
    {
        const velta::LogCapture capture(log);
        ASSERT_TRUE(controller.CreateDiskImage(nullptr)) << controller.GetError();
    }

    uint64_t badSectors = 0;
    for (const SectorRun& r : bad) {
        badSectors += r.sectorCount;
        const std::string line = "Disk image: " + std::to_string(r.sectorCount) + " sectors from sector " +
                                 std::to_string(r.firstSector) + " could not be read";
        EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;
        for (uint64_t s = r.firstSector; s < r.firstSector + r.sectorCount; ++s) {
            EXPECT_LE(device.ReadsOf(s), 2u) << "sector " << s;
        }
    }
    EXPECT_EQ(controller.GetUnreadableSectors(), badSectors);

    std::string expected = image;
    for (const SectorRun& r : bad) expected.replace(r.firstSector * kSectorSize, r.sectorCount * kSectorSize, r.sectorCount * kSectorSize, '\0');
    CImageFileDeviceWithDecompress written(edi.c_str());
    ASSERT_EQ(written.GetTotalSectors(), total);
    std::string back(total * kSectorSize, '\0');
    ASSERT_TRUE(written.ReadSectors(back.data(), 0, total));
    for (uint64_t s = 0; s < total; ++s) {
        ASSERT_EQ(back.compare(s * kSectorSize, kSectorSize, expected, s * kSectorSize, kSectorSize), 0) << "sector " << s;
    }
}

INSTANTIATE_TEST_SUITE_P(Volumes, FailingDiskImage,
                         ::testing::Values(ImageCase{"fat32_stored", "fat32", kCompressNone, 1},
                                           ImageCase{"fat32_zlib_threads", "fat32", kCompressZlib, 3},
                                           ImageCase{"ntfs_stored", "ntfs", kCompressNone, 1},
                                           ImageCase{"ntfs_zlib_threads", "ntfs", kCompressZlib, 3}),
                         ParamName());

}  // namespace
