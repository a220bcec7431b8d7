// An image whose own disk goes away while it is read: its slice served by our FUSE failing disk that answers ENXIO
// from a sector on, its slice file cut short, and the loop device under a mounted volume holding it emptied. The
// image is then gone at the block that read found it gone, gives every sector before byte for byte, and asks its
// disk nothing more, and a recovery from it ends in the file in flight; a slice read that fails with EIO while its
// disk is there stays one damaged block.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <unistd.h>
#include <vector>

#include "ImageTestSupport.h"
#include "platform/Log.h"
#include "storage/image/CImageFileDeviceWithDecompress.h"
#include "support/FailingDiskFile.h"
#include "support/ParamName.h"
#include "support/PulledCardRecovery.h"

using namespace velta::test;

namespace {

constexpr uint64_t kBlocks = 64;
constexpr uint64_t kSectors = kBlocks * kImageBlockSectors;
constexpr uint32_t kGoneBlock = 32;

// Noise blocks stored raw between stamped ones that compress, so the records are of both kinds.
MemoryDevice Source() {
    MemoryDevice source = MemoryDevice::Stamped(kSectors);
    for (uint64_t b = 0; b < kBlocks; b += 2) source.Put(b * kImageBlockSectors, NoiseBytes(kImageBlockBytes, b));
    return source;
}

// The image written into dir as i.edi, i.edp and i.part0.edf.
void WriteZlibImage(MemoryDevice& source, const std::string& dir) {
    ImageOptions o;
    o.method = kCompressZlib;
    ASSERT_TRUE(WriteImage(source, dir + "/i.edi", o));
}

// The byte of the slice file where block b's record starts.
uint64_t SliceByteOfBlock(const std::string& edi, uint32_t b) {
    const std::string index = ReadFileBytes(edi);
    return kImageSliceLead + (b == 0 ? 0 : Le32At(index, 512 + 4 * (b - 1)));
}

struct ReadBack {
    std::string bytes;
    std::vector<SectorRun> zeroed;
    std::string log;
};

// Reads sectors [from, kSectors) of the image in reads of 100 sectors, as a scan does.
void ReadOn(CImageFileDeviceWithDecompress& image, uint64_t from, ReadBack& r) {
    r.bytes.resize(kSectors * kSectorSize, '\x5a');
    const velta::LogCapture capture(r.log);
    for (uint64_t at = from; at < kSectors; at += 100) {
        const uint64_t n = std::min<uint64_t>(100, kSectors - at);
        std::vector<SectorRun> runs;
        const bool ok = image.ReadSectorsNotingUnreadable(r.bytes.data() + at * kSectorSize, at, n, runs);
        EXPECT_EQ(ok, runs.empty()) << "sectors " << at;
        for (const SectorRun& run : runs) AppendSectorRun(r.zeroed, run.firstSector, run.sectorCount);
    }
}

// What the image read back holds: the source, with zeros from the first sector of each lost run.
std::string Expected(MemoryDevice& source, const std::vector<SectorRun>& lost) {
    std::string expected = source.Contents();
    for (const SectorRun& r : lost) {
        expected.replace(r.firstSector * kSectorSize, r.sectorCount * kSectorSize, r.sectorCount * kSectorSize, '\0');
    }
    return expected;
}

size_t Count(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

struct FuseCase {
    const char* name;
    bool gone;  // the disk goes away from the gone block's record on; else that record fails with EIO
};

class ImageSliceOnAFailingDisk : public ::testing::TestWithParam<FuseCase> {};

TEST_P(ImageSliceOnAFailingDisk, AGoneDiskEndsTheImageAndAnEioIsOneDamagedBlock) {
    const std::string skip = FailingDiskSkipReason();
    if (!skip.empty()) GTEST_SKIP() << skip;
    const FuseCase& c = GetParam();
    const std::string dir = ScratchDir("image-disk-gone");
    MemoryDevice source = Source();
    WriteZlibImage(source, dir);
    // Inside the gone block's record, so the reads of the blocks before it never touch it.
    const uint64_t failing = SliceByteOfBlock(dir + "/i.edi", kGoneBlock) / kSectorSize + 1;
    std::optional<DiskGoneFrom> gone;
    std::vector<SectorRun> bad;
    if (c.gone) gone = DiskGoneFrom{failing};
    else bad.push_back({failing, 1});
    FailingDiskFile disk(dir, dir + "/i.part0.edf", bad, gone);
    ASSERT_FALSE(disk.Path().empty()) << disk.Error();
    WriteFileBytes(dir + "/i.edp", disk.Path() + "\r\n");

    CImageFileDeviceWithDecompress image((dir + "/i.edi").c_str());
    ASSERT_TRUE(image.VerifySliceFiles());
    ReadBack r;
    ReadOn(image, 0, r);
    const uint64_t goneSector = kGoneBlock * kImageBlockSectors;
    if (c.gone) {
        ASSERT_EQ(image.GoneAtSector(), std::optional<uint64_t>(goneSector));
        EXPECT_EQ(r.zeroed, (std::vector<SectorRun>{{goneSector, kSectors - goneSector}}));
        // The read that found it gone; FUSE may hand one read of a block on as two.
        EXPECT_LE(disk.GoneReads(), 2u) << "the disk is asked again after it went";
        EXPECT_EQ(Count(r.log, "stopped answering"), 1u) << r.log;
        std::string buffer(kSectorSize, '\x5a');
        EXPECT_FALSE(image.ReadSectors(buffer.data(), 0, 1)) << "a read after it went, even of a block read before";
        EXPECT_EQ(buffer, std::string(kSectorSize, '\0'));
    } else {
        EXPECT_FALSE(image.GoneAtSector().has_value()) << "an EIO of a disk still there is taken for a gone disk";
        EXPECT_EQ(r.zeroed, (std::vector<SectorRun>{{goneSector, kImageBlockSectors}}));
        EXPECT_EQ(Count(r.log, "block 32 cannot be read"), 1u) << r.log;
    }
    EXPECT_TRUE(r.bytes == Expected(source, r.zeroed));
}

INSTANTIATE_TEST_SUITE_P(Cases, ImageSliceOnAFailingDisk,
                         ::testing::Values(FuseCase{"gone_ENXIO", true}, FuseCase{"EIO", false}), ParamName());

// The second slice served by a FUSE mount that is taken away (a lazy unmount, as a pulled USB disk's mount is) once
// the first slice is read: a slice that was there when the image was opened and no longer opens went with its disk.
TEST(ImageDiskGone, ASliceWhoseMountIsTakenAwayBetweenSlicesIsGone) {
    const std::string skip = FailingDiskSkipReason();
    if (!skip.empty()) GTEST_SKIP() << skip;
    const std::string dir = ScratchDir("image-slice-unmounted");
    MemoryDevice source = Source();
    ScriptedCallBack newSlice;
    newSlice.newSliceAt = 32;
    ImageOptions o;
    o.method = kCompressZlib;
    o.callback = &newSlice;
    ASSERT_TRUE(WriteImage(source, dir + "/i.edi", o));
    FailingDiskFile disk(dir, dir + "/i.part1.edf", {});
    ASSERT_FALSE(disk.Path().empty()) << disk.Error();
    WriteFileBytes(dir + "/i.edp", dir + "/i.part0.edf\r\n" + disk.Path() + "\r\n");
    ASSERT_EQ(std::remove((dir + "/i.part1.edf").c_str()), 0) << "the slice beside the index would be found";

    CImageFileDeviceWithDecompress image((dir + "/i.edi").c_str());
    ASSERT_TRUE(image.VerifySliceFiles());
    constexpr uint64_t kFirstSlice = 32 * kImageBlockSectors;
    ReadBack r;
    r.bytes.resize(kSectors * kSectorSize, '\x5a');
    ASSERT_TRUE(image.ReadSectors(r.bytes.data(), 0, kFirstSlice));
    ASSERT_EQ(RunShell("umount -l '" + dir + "/mnt'"), 0);
    ReadOn(image, kFirstSlice, r);
    EXPECT_EQ(image.GoneAtSector(), std::optional<uint64_t>(kFirstSlice)) << r.log;
    EXPECT_EQ(r.zeroed, (std::vector<SectorRun>{{kFirstSlice, kSectors - kFirstSlice}}));
    EXPECT_TRUE(r.bytes == Expected(source, r.zeroed));
    EXPECT_EQ(Count(r.log, "stopped answering"), 1u) << r.log;
}

TEST(ImageDiskGone, ASliceFileCutShortAfterItWasOpenedIsGone) {
    const std::string dir = ScratchDir("image-slice-cut");
    MemoryDevice source = Source();
    WriteZlibImage(source, dir);
    CImageFileDeviceWithDecompress image((dir + "/i.edi").c_str());
    ReadBack before;
    ReadOn(image, 0, before);
    ASSERT_TRUE(before.zeroed.empty());

    const uint64_t cut = SliceByteOfBlock(dir + "/i.edi", kGoneBlock) + 10;
    ASSERT_EQ(::truncate((dir + "/i.part0.edf").c_str(), static_cast<off_t>(cut)), 0);
    ReadBack after;
    ReadOn(image, 0, after);
    const uint64_t goneSector = kGoneBlock * kImageBlockSectors;
    EXPECT_EQ(image.GoneAtSector(), std::optional<uint64_t>(goneSector));
    EXPECT_EQ(after.zeroed, (std::vector<SectorRun>{{goneSector, kSectors - goneSector}}));
    EXPECT_TRUE(after.bytes == Expected(source, after.zeroed));
}

// A zlib image of source on an ext2 volume (mke2fs -d) on a read-only loop device, mounted. Pull empties the loop
// device's file and has its size read again (losetup -c), as a USB disk pulled out: the reads of the image then fail
// with EIO. Needs root, loop devices and an ext2 mount: why says what is missing here, error what failed.
class ImageOnALoopVolume {
public:
    ImageOnALoopVolume(const std::string& work, MemoryDevice& source)
        : ImageOnALoopVolume(work, [&](const std::string& files) { WriteZlibImage(source, files); }) {}
    // fill writes what the volume holds into the folder it is made from.
    ImageOnALoopVolume(const std::string& work, const std::function<void(const std::string& files)>& fill)
        : m_volume(work + "/volume.img") {
        const std::string files = work + "/files";
        std::filesystem::create_directories(files);
        fill(files);
        if (::geteuid() != 0) {
            why = "loop devices and mounts need root";
            return;
        }
        if (!std::filesystem::exists("/dev/loop-control")) {
            why = "there are no loop devices here";
            return;
        }
        if (::access("/proc/sys/vm/drop_caches", W_OK) != 0) {
            why = "the page cache cannot be dropped here";
            return;
        }
        if (RunShell("mke2fs -q -F -t ext2 -d '" + files + "' '" + m_volume + "' 48M") != 0) {
            error = "mke2fs -d failed (scripts/install-deps installs e2fsprogs)";
            return;
        }
        if (RunShell("losetup -r -f --show '" + m_volume + "'", &m_loop) != 0 || m_loop.empty()) {
            why = "this machine gives no loop device";
            return;
        }
        while (!m_loop.empty() && m_loop.back() == '\n') m_loop.pop_back();
        const std::string at = work + "/mnt";
        std::filesystem::create_directories(at);
        if (RunShell("mount -t ext2 -o ro '" + m_loop + "' '" + at + "' 2>/dev/null") != 0) {
            why = "ext2 cannot be mounted here";
            return;
        }
        index = at + "/i.edi";
        mount = at;
    }
    ~ImageOnALoopVolume() {
        if (!mount.empty()) RunShell("umount '" + mount + "' || umount -l '" + mount + "'");
        if (!m_loop.empty()) RunShell("losetup -d '" + m_loop + "'");
    }
    ImageOnALoopVolume(const ImageOnALoopVolume&) = delete;
    ImageOnALoopVolume& operator=(const ImageOnALoopVolume&) = delete;

    // True when the loop device's size now reads 0. The pages read before are dropped: they are not the disk's answer.
    bool Pull() {
        const bool pulled = RunShell("truncate -s 0 '" + m_volume + "' && losetup -c '" + m_loop + "'") == 0 &&
                            RunShell("blockdev --getsize64 '" + m_loop + "' | grep -qx 0") == 0;
        RunShell("echo 3 > /proc/sys/vm/drop_caches");
        return pulled;
    }

    std::string why, error, mount;
    std::string index;  // the image's index on the mounted volume

private:
    std::string m_volume, m_loop;
};

TEST(ImageDiskGone, AnImageOnAMountedVolumeWhoseDiskSizeDropsTo0IsGone) {
    MemoryDevice source = Source();
    ImageOnALoopVolume disk(ScratchDir("image-on-loop"), source);
    ASSERT_TRUE(disk.error.empty()) << disk.error;
    if (!disk.why.empty()) GTEST_SKIP() << disk.why;
    // The list names the slice where it was written; it is found beside the index.
    CImageFileDeviceWithDecompress image(disk.index.c_str());
    ASSERT_TRUE(image.VerifySliceFiles());
    ReadBack r;
    r.bytes.resize(kSectors * kSectorSize, '\x5a');
    constexpr uint64_t kReadBefore = 16 * kImageBlockSectors;
    ASSERT_TRUE(image.ReadSectors(r.bytes.data(), 0, kReadBefore));

    ASSERT_TRUE(disk.Pull()) << "the loop device's size did not drop to 0";
    ReadOn(image, kReadBefore, r);
    ASSERT_TRUE(image.GoneAtSector().has_value()) << "an EIO from a pulled disk's file system is not taken for gone";
    EXPECT_EQ(image.GoneAtSector(), std::optional<uint64_t>(kReadBefore));
    EXPECT_EQ(r.zeroed, (std::vector<SectorRun>{{kReadBefore, kSectors - kReadBefore}}));
    EXPECT_TRUE(r.bytes == Expected(source, r.zeroed));
    EXPECT_EQ(Count(r.log, "stopped answering"), 1u) << r.log;
}

struct PullCase {
    const char* name;
    bool slicesBesideTheIndex;  // else the index and the slice list stay on the local disk
    uint64_t readBefore;        // the sectors read before the disk is pulled
};

class TwoSlicesOnAPulledDisk : public ::testing::TestWithParam<PullCase> {};

// A zlib image of two slices (blocks 0 to 31 and 32 to 63) whose slices lie on a disk that is pulled out while the
// image is read: in the middle of a slice, or between the two. The slices may lie on another disk than the index,
// as the image wizard lets each further slice go elsewhere. The image is gone at the first sector it did not give,
// gives every sector before, and reads nothing after.
TEST_P(TwoSlicesOnAPulledDisk, IsGoneAtTheFirstSectorNotGiven) {
    const PullCase& c = GetParam();
    MemoryDevice source = Source();
    const std::string work = ScratchDir("image-slices-pulled");
    const std::string local = work + "/local";
    const std::string mount = work + "/mnt";
    std::filesystem::create_directories(local);
    ImageOnALoopVolume disk(work, [&](const std::string& files) {
        ScriptedCallBack newSlice;
        newSlice.newSliceAt = 32;
        ImageOptions o;
        o.method = kCompressZlib;
        o.callback = &newSlice;
        const std::string dir = c.slicesBesideTheIndex ? files : local;
        ASSERT_TRUE(WriteImage(source, dir + "/i.edi", o));
        if (c.slicesBesideTheIndex) return;
        for (const char* slice : {"/i.part0.edf", "/i.part1.edf"}) {
            std::filesystem::rename(local + slice, files + slice);
        }
        WriteFileBytes(local + "/i.edp", mount + "/i.part0.edf\r\n" + mount + "/i.part1.edf\r\n");
    });
    ASSERT_TRUE(disk.error.empty()) << disk.error;
    if (!disk.why.empty()) GTEST_SKIP() << disk.why;
    ASSERT_EQ(disk.mount, mount);

    CImageFileDeviceWithDecompress image((c.slicesBesideTheIndex ? disk.index : local + "/i.edi").c_str());
    ASSERT_TRUE(image.VerifySliceFiles());
    ReadBack r;
    r.bytes.resize(kSectors * kSectorSize, '\x5a');
    ASSERT_TRUE(image.ReadSectors(r.bytes.data(), 0, c.readBefore));
    ASSERT_TRUE(disk.Pull()) << "the loop device's size did not drop to 0";
    ReadOn(image, c.readBefore, r);
    ASSERT_TRUE(image.GoneAtSector().has_value()) << "the slices' disk went and the image is not told: " << r.log;
    EXPECT_EQ(*image.GoneAtSector(), c.readBefore);
    EXPECT_EQ(r.zeroed, (std::vector<SectorRun>{{c.readBefore, kSectors - c.readBefore}}));
    EXPECT_TRUE(r.bytes == Expected(source, r.zeroed));
    EXPECT_EQ(Count(r.log, "stopped answering"), 1u) << r.log;
    EXPECT_EQ(Count(r.log, "cannot be opened"), 0u) << r.log;
    std::string buffer(kSectorSize, '\x5a');
    EXPECT_FALSE(image.ReadSectors(buffer.data(), 0, 1)) << "a read after it went, even of a block read before";
    EXPECT_EQ(buffer, std::string(kSectorSize, '\0'));
}

INSTANTIATE_TEST_SUITE_P(Cases, TwoSlicesOnAPulledDisk,
                         ::testing::Values(PullCase{"beside_the_index_inside_a_slice", true, 40 * kImageBlockSectors},
                                           PullCase{"beside_the_index_between_slices", true, 32 * kImageBlockSectors},
                                           PullCase{"elsewhere_inside_a_slice", false, 40 * kImageBlockSectors},
                                           PullCase{"elsewhere_between_slices", false, 32 * kImageBlockSectors}),
                         ParamName());

// The image device, with the disk under it pulled out once a read reaches a sector; reads after that are counted.
class PulledAtSector : public IStorageDevice {
public:
    PulledAtSector(CImageFileDeviceWithDecompress& image, ImageOnALoopVolume& disk, uint64_t lastSectorBefore)
        : m_image(image), m_disk(disk), m_last(lastSectorBefore) {}
    bool ReadSectors(void* buffer, uint64_t first, uint64_t count) override {
        std::vector<SectorRun> unreadable;
        return ReadSectorsNotingUnreadable(buffer, first, count, unreadable);
    }
    bool ReadSectorsNotingUnreadable(void* buffer, uint64_t first, uint64_t count,
                                     std::vector<SectorRun>& unreadable) override {
        if (pulled) ++readsAfter;
        const bool read = m_image.ReadSectorsNotingUnreadable(buffer, first, count, unreadable);
        if (!pulled && first <= m_last && m_last < first + count) pulled = m_disk.Pull();
        return read;
    }
    uint64_t GetTotalSectors() override { return m_image.GetTotalSectors(); }
    bool Open() override { return true; }
    bool Close() override { return true; }
    std::optional<uint64_t> GoneAtSector() override { return m_image.GoneAtSector(); }

    bool pulled = false;
    uint64_t readsAfter = 0;

private:
    CImageFileDeviceWithDecompress& m_image;
    ImageOnALoopVolume& m_disk;
    uint64_t m_last;
};

// The recovery of a card from its image on a USB disk pulled out between two files: the files before are whole, the
// one in flight is named failed, nothing is written after it, and the recovery ends as for a card that went.
TEST(ImageDiskGone, ARecoveryFromAnImageWhoseDiskIsPulledOutEndsInTheNextFile) {
    std::string why;
    const PulledCard card = LoadPulledCard(why);
    ASSERT_FALSE(card.folder.empty()) << why;
    const std::string work = ScratchDir("image-recovery-pulled");
    MemoryDevice source(ReadFileBytes(card.folder + "/card.img"));
    ImageOnALoopVolume disk(work, source);
    ASSERT_TRUE(disk.error.empty()) << disk.error;
    if (!disk.why.empty()) GTEST_SKIP() << disk.why;

    CImageFileDeviceWithDecompress image(disk.index.c_str());
    ASSERT_TRUE(image.VerifySliceFiles());
    PulledAtSector reader(image, disk, card.bigFileEnds);
    RecoverTreeJob job;
    RecoverPulledCard(reader, work + "/out", job);
    ASSERT_TRUE(reader.pulled) << "the loop device's size did not drop to 0";

    ASSERT_TRUE(image.GoneAtSector().has_value()) << "an image whose disk went is not taken for gone";
    EXPECT_LE(reader.readsAfter, 64u);
    ExpectThePulledCardEndedInTheFileAfterTheBigOne(job, card);
}

}  // namespace
