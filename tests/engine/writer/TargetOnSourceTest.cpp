// The source-and-target rule: disk stretches and loop devices' backing files read from a sysfs tree laid out as the
// kernel does (partitions, device mapper and md members, loops at an offset), the overlap rule, and real folders
// and files against image and device sources: the demonstration disk's image, a volume on a loop device mounted
// through ntfs-3g, and an Ext2 card image mounted through loop devices in every way a user may mount it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include "platform/DiskBackend.h"
#include "storage/device/CDiskDevice.h"
#include "storage/image/ImageHeader.h"
#include "support/FixtureCache.h"
#include "support/LoopMount.h"
#include "support/MountedLoopVolume.h"
#include "support/TestSupport.h"
#include "engine/writer/TargetOnSource.h"

namespace fs = std::filesystem;

namespace {

using velta::test::ScratchDir;
using velta::test::WriteFileBytes;

// Packs the two numbers as stat does in st_dev and st_rdev, so results compare directly with
// numbers taken from real files and nodes.
uint64_t Dev(unsigned major, unsigned minor) { return ::makedev(major, minor); }

// /sys/devices/... with the block folders, /sys/dev/block/M:m links to them, as the kernel lays them out.
class FakeSysfs {
public:
    explicit FakeSysfs(const std::string& root) : m_root(root) {}
    // The tests hand this folder to the code as its sysfs root. Its links lead up and over into
    // /devices, so a lookup of "8:1" ends in the partition's own folder, whose parent is the disk.
    std::string DevBlock() const { return m_root + "/dev/block"; }

    // The removable file is written for whole disks and not by Partition, as in the kernel's tree.
    // A question about a partition therefore has to be answered from the folder above it.
    void Disk(const std::string& at, const std::string& dev, bool removable) {
        Folder(at, dev);
        WriteFileBytes(m_root + "/devices/" + at + "/removable", removable ? "1\n" : "0\n");
    }
    // The start and size are in sectors of 512 bytes. The path must lie inside the disk's folder,
    // as in "pci/sda/sda1", because that nesting is what ties a partition to its disk.
    void Partition(const std::string& at, const std::string& dev, uint64_t start, uint64_t size) {
        Folder(at, dev);
        const std::string folder = m_root + "/devices/" + at;
        WriteFileBytes(folder + "/partition", "1\n");
        WriteFileBytes(folder + "/start", std::to_string(start) + "\n");
        WriteFileBytes(folder + "/size", std::to_string(size) + "\n");
    }
    // A loop device's own folder, as the kernel has it beside the block folder.
    void Loop(const std::string& at, const std::string& backing, uint64_t offset, uint64_t sizeLimit) {
        // Offset and size limit are in bytes here, unlike the sectors of a partition, and a limit
        // of 0 means none. The device number comes from Disk, so a loop needs both calls before it
        // can be looked up.
        const std::string folder = m_root + "/devices/" + at + "/loop";
        fs::create_directories(folder);
        WriteFileBytes(folder + "/backing_file", backing + "\n");
        WriteFileBytes(folder + "/offset", std::to_string(offset) + "\n");
        WriteFileBytes(folder + "/sizelimit", std::to_string(sizeLimit) + "\n");
    }
    // Makes the link that says the device at the first path is built on the member. The link is
    // relative to the slaves folder and takes the member's last path component as its name, so
    // adding the same member twice throws.
    void Member(const std::string& at, const std::string& member) {
        const fs::path slaves = m_root + "/devices/" + at + "/slaves";
        fs::create_directories(slaves);
        const fs::path target = fs::path(m_root + "/devices/" + member);
        fs::create_directory_symlink(fs::relative(target, slaves), slaves / target.filename());
    }

private:
    // Writes the number file and the link named after the number, for example dev/block/8:1 to
    // ../../devices/pci/sda/sda1. A second call with the same number throws because the link is
    // already there, so each number belongs to one folder.
    void Folder(const std::string& at, const std::string& dev) {
        const std::string folder = m_root + "/devices/" + at;
        fs::create_directories(folder);
        WriteFileBytes(folder + "/dev", dev + "\n");
        fs::create_directories(m_root + "/dev/block");
        fs::create_directory_symlink(fs::relative(folder, m_root + "/dev/block"), m_root + "/dev/block/" + dev);
    }
    std::string m_root;
};

TEST(TargetOnSource, StretchesFollowPartitionsAndDeviceMembers) {
    FakeSysfs sys(ScratchDir("FakeSysfs"));
    sys.Disk("pci/sda", "8:0", true);
    sys.Partition("pci/sda/sda1", "8:1", 2048, 1000);
    sys.Partition("pci/sda/sda2", "8:2", 4096, 2000);
    sys.Disk("pci/sdb", "8:16", false);
    sys.Partition("pci/sdb/sdb1", "8:17", 2048, 500);
    sys.Disk("virtual/block/dm-0", "253:0", false);
    sys.Member("virtual/block/dm-0", "pci/sda/sda2");
    sys.Member("virtual/block/dm-0", "pci/sdb/sdb1");
    sys.Disk("virtual/block/md0", "9:0", false);
    sys.Member("virtual/block/md0", "virtual/block/dm-0");
    sys.Disk("virtual/block/dm-1", "253:1", false);
    sys.Member("virtual/block/dm-1", "virtual/block/dm-1");  // a loop: the walk must end

    const std::string root = sys.DevBlock();
    using V = std::vector<DiskStretch>;
    // A partition is reported as sectors of its disk, not under its own number, so that partitions
    // and whole disks can be compared in one set of coordinates.
    EXPECT_EQ(DiskStretchesOfDevice(Dev(8, 1), root), (V{{Dev(8, 0), 2048, 1000}}));
    // A whole disk starts at 0 and has the largest count, which stands for an open end. No size
    // file is needed for it.
    EXPECT_EQ(DiskStretchesOfDevice(Dev(8, 0), root), (V{{Dev(8, 0), 0, UINT64_MAX}}));
    V members = DiskStretchesOfDevice(Dev(253, 0), root);
    // The members come from a folder listing, whose order is not fixed, so they are sorted by disk
    // before the comparison.
    std::sort(members.begin(), members.end(), [](auto& a, auto& b) { return a.disk < b.disk; });
    EXPECT_EQ(members, (V{{Dev(8, 0), 4096, 2000}, {Dev(8, 16), 2048, 500}}));
    // The walk goes md0 to dm-0 to sda2 and sdb1. Neither virtual device adds a stretch of its
    // own, so the two partitions are all that is left.
    EXPECT_EQ(DiskStretchesOfDevice(Dev(9, 0), root).size(), 2u) << "md over dm over partitions";
    EXPECT_TRUE(DiskStretchesOfDevice(Dev(253, 1), root).empty());
    // A number with no link in the tree, and the number 0, give an empty list rather than an
    // error. Callers must read empty as "not known".
    EXPECT_TRUE(DiskStretchesOfDevice(Dev(7, 7), root).empty());
    EXPECT_TRUE(DiskStretchesOfDevice(0, root).empty());
    EXPECT_TRUE(IsRemovableDevice(Dev(8, 1), root)) << "a partition asks its disk";
    EXPECT_TRUE(IsRemovableDevice(Dev(8, 0), root));
    EXPECT_FALSE(IsRemovableDevice(Dev(8, 17), root));
    EXPECT_FALSE(IsRemovableDevice(Dev(7, 7), root));
}

TEST(TargetOnSource, ATargetSharesTheSourceByOverlappingStretches) {
    TargetPlace target;
    // The rows below are decided by the stretches. Disk 8:0 from sector 2048 for 1000 sectors
    // covers 2048 to 3047, so sector 3048 is the first one free.
    target.blockDevice = Dev(8, 1);
    target.stretches = {{Dev(8, 0), 2048, 1000}};
    const struct {
        const char* name;
        SourcePlace source;
        bool shared;
    } rows[] = {
        {"the same partition", {{{Dev(8, 0), 2048, 1000}}, {}}, true},
        {"a volume inside it", {{{Dev(8, 0), 2500, 10}}, {}}, true},
        {"the partition after it", {{{Dev(8, 0), 3048, 100}}, {}}, false},
        {"the partition before it", {{{Dev(8, 0), 0, 2048}}, {}}, false},
        {"the whole disk", {{{Dev(8, 0), 0, UINT64_MAX}}, {}}, true},
        {"a member of a spanned volume", {{{Dev(8, 16), 0, 10}, {Dev(8, 0), 2900, 500}}, {}}, true},
        {"another disk", {{{Dev(8, 16), 2048, 1000}}, {}}, false},
        {"an image file (no stretches)", {}, false},
    };
    // Ends are exclusive: a source of 0 + 2048 stops just before the target and one at 3048 starts
    // just after it, so neither shares. The spanned volume shares through its second stretch, 2900
    // to 3399, which meets the target in 2900 to 3047. The same sector numbers on 8:16 do not
    // count, as the disk must match too.
    for (const auto& row : rows) EXPECT_EQ(SharesDevice(target, row.source), row.shared) << row.name;
    EXPECT_FALSE(SharesDevice(TargetPlace{}, SourcePlace{{{Dev(8, 0), 0, UINT64_MAX}}, {}})) << "an unknown target never matches";
}

// A loop device stands for the bytes of its backing file it maps: from its offset, up to its size limit.
TEST(TargetOnSource, ALoopDeviceIsTheBytesOfItsBackingFile) {
    const std::string dir = ScratchDir("FakeLoops");
    FakeSysfs sys(dir + "/sys");
    const std::string card = dir + "/card.img";
    // The file has 4096 bytes, though the loops below map offsets far past its end. The expected
    // ranges come from the numbers in sysfs alone and are not cut to the file's size.
    WriteFileBytes(card, std::string(4096, 'c'));
    struct stat st {};
    ASSERT_EQ(::stat(card.c_str(), &st), 0);
    // A backing file is known by device and inode, not by its path, so other names for the same
    // file would match as well.
    const uint64_t dev = st.st_dev, ino = st.st_ino;
    sys.Disk("virtual/block/loop0", "7:0", false);
    sys.Loop("virtual/block/loop0", card, 0, 0);
    sys.Partition("virtual/block/loop0/loop0p1", "259:0", 2048, 100);
    sys.Disk("virtual/block/loop1", "7:1", false);
    sys.Loop("virtual/block/loop1", card, 1048576, 512 * 100);
    sys.Disk("virtual/block/loop2", "7:2", false);
    // The kernel adds " (deleted)" to the path once the backing file is unlinked. Nothing exists
    // under that path here, so there is no inode to report and the row expects an empty list.
    sys.Loop("virtual/block/loop2", dir + "/gone.img (deleted)", 0, 0);
    sys.Disk("pci/sda", "8:0", false);
    const std::string root = sys.DevBlock();

    using F = std::vector<FileStretch>;
    // A partition of a loop device is first turned into a stretch of the loop, here sectors 2048
    // to 2147 of 7:0. That stretch is then mapped to bytes of the backing file, so the two lookups
    // have to run in this order.
    const std::vector<DiskStretch> partition = DiskStretchesOfDevice(Dev(259, 0), root);
    ASSERT_EQ(partition.size(), 1u);
    const struct {
        const char* name;
        DiskStretch stretch;
        F file;
    } rows[] = {
        {"a whole loop device", {Dev(7, 0), 0, UINT64_MAX}, F{{dev, ino, 0, UINT64_MAX}}},
        {"a partition of a partitioned loop", partition.front(), F{{dev, ino, 2048 * 512, 100 * 512}}},
        {"a loop at an offset with a size limit", {Dev(7, 1), 0, UINT64_MAX}, F{{dev, ino, 1048576, 51200}}},
        {"a stretch inside that loop", {Dev(7, 1), 50, 100}, F{{dev, ino, 1048576 + 25600, 25600}}},
        {"a stretch past its size limit", {Dev(7, 1), 100, 10}, F{}},
        {"a loop whose file was deleted", {Dev(7, 2), 0, UINT64_MAX}, F{}},
        {"a disk that is no loop device", {Dev(8, 0), 0, UINT64_MAX}, F{}},
    };
    // Bytes are the loop's offset plus sector times 512, cut at the size limit. Loop1 ends after
    // 51200 bytes, or 100 sectors: a stretch at sector 50 for 100 sectors starts 25600 bytes in
    // and keeps 25600 of its 51200 bytes. One at sector 100 begins at the limit and keeps nothing.
    for (const auto& row : rows) EXPECT_EQ(BackingFileOfStretch(row.stretch, root), row.file) << row.name;

    // The partition at sector 2048 of the image, read through a volume of the image presented as a disk.
    SourcePlace partitionRead;
    // The partition covers 8 MiB from byte 1048576, and the front part below ends at exactly that
    // byte. The two ranges touch without overlapping, which is what lets the rows tell them apart.
    partitionRead.files = {{dev, ino, 2048 * 512, 16384 * 512}};
    SourcePlace frontRead;
    frontRead.files = {{dev, ino, 0, 2048 * 512}};
    const struct {
        const char* name;
        DiskStretch mounted;
        bool partition, front;
    } mounts[] = {
        {"the whole loop", {Dev(7, 0), 0, UINT64_MAX}, true, true},
        {"its partition", partition.front(), true, false},
        {"the loop at the partition's offset", {Dev(7, 1), 0, UINT64_MAX}, true, false},
        {"another disk", {Dev(8, 0), 0, UINT64_MAX}, false, false},
    };
    for (const auto& row : mounts) {
        TargetPlace target;
        target.stretches = {row.mounted};
        // Both sources list files and no disk stretches, so a match here can come only from the
        // backing file. The whole loop runs from byte 0 with an open end and meets both ranges,
        // while loop1 starts at 1048576 and meets just the partition.
        target.files = BackingFileOfStretch(row.mounted, root);
        EXPECT_EQ(SharesDevice(target, partitionRead), row.partition) << row.name;
        EXPECT_EQ(SharesDevice(target, frontRead), row.front) << row.name;
    }
}

// A disk image is read from its index, its slice list and its slices: each of them is the source, nothing beside.
TEST(TargetOnSource, EveryFileOfADiskImageIsTheSource) {
    const std::string dir = ScratchDir("ImageFiles");
    // Two blocks stored one a slice.
    WriteFileBytes(dir + "/card.raw", std::string(2 * kImageBlockSectors * 512, 'x'));
    ASSERT_EQ(velta::test::RunShell("'" + velta::test::ProbePath() + "' image-create '" + dir + "/card.raw' '" + dir +
                                    "/copy.edi' --method stored --slice-sectors " +
                                    std::to_string(kImageMinSliceSectors) + " >/dev/null 2>&1"),
              0);
    fs::create_directories(dir + "/moved");
    // One slice is moved to another folder and the other gets a second name. The moved one can
    // then be found only through the slice list, and the hard link only through its inode.
    ASSERT_EQ(velta::test::RunShell("cd '" + dir + "' && mv copy.part1.edf moved/ && ln copy.part0.edf hard.edf"), 0);
    // The list is rewritten with the new place of the second slice. This must come before
    // AddSourcePath, which has to find the slices where they now lie.
    WriteFileBytes(dir + "/copy.edp", dir + "/copy.part0.edf\r\n" + dir + "/moved/copy.part1.edf\r\n");
    SourcePlace place;
    AddSourcePath(place, dir + "/copy.edi");
    const struct {
        std::string path;
        bool source;
    } rows[] = {
        {dir + "/copy.edi", true},        {dir + "/copy.edp", true},   {dir + "/copy.part0.edf", true},
        {dir + "/moved/copy.part1.edf", true}, {dir + "/hard.edf", true}, {dir + "/card.raw", false},
        {dir + "/copy.part7.edf", false}, {dir, false},
    };
    // The raw file the image was made from is not read when the image is, so it is not the source.
    // A slice name that does not exist and the folder itself are not either.
    for (const auto& row : rows) EXPECT_EQ(IsFileOfSource(row.path, place), row.source) << row.path;
    EXPECT_NE(ImageDestinationRefusal(place, dir + "/copy.edi", dir + "/copy.edi").find("is the source being imaged"),
              std::string::npos);
    // An empty text means the destination is allowed, even though it lies in the same folder as
    // the image.
    EXPECT_EQ(ImageDestinationRefusal(place, dir + "/copy.edi", dir + "/other.edi"), "");
    // A raw image is its own one file, over the sectors read.
    SourcePlace raw;
    // Sectors 16 to 23 become bytes 8192 to 12287, so the start is 8192 and the count 4096.
    AddSourcePath(raw, dir + "/card.raw", 16, 8);
    ASSERT_EQ(raw.files.size(), 1u);
    EXPECT_EQ(raw.files[0].start, 16u * 512);
    EXPECT_EQ(raw.files[0].count, 8u * 512);
    // The question is about the file as a whole: it is the source although just 4096 of its bytes
    // are read.
    EXPECT_TRUE(IsFileOfSource(dir + "/card.raw", raw));
    EXPECT_FALSE(IsPathOnSource(dir + "/recovered", raw)) << "a folder beside an image is not the image";
}

// The machine's own disk under the build folder stands for a volume of the source, as a volume list would give it.
TEST(TargetOnSource, ARealFolderAgainstAMockedVolumeOfItsDisk) {
    const std::string dir = ScratchDir("SameDeviceMocked");
    const TargetPlace target = PlaceOfTarget(dir, velta::ReadMountTable());
    ASSERT_TRUE(fs::is_directory(dir));
    // On a file system with no block device below it, such as tmpfs, the list is empty and there
    // is no disk to build the source from.
    if (target.stretches.empty()) GTEST_SKIP() << "the build folder lies on no block device sysfs knows";
    const DiskStretch& under = target.stretches.front();
    SourcePlace same;
    // One sector in common is enough, so the source is just the first sector of the target's
    // stretch.
    same.stretches = {{under.disk, under.startSector, 1}};
    EXPECT_TRUE(SharesDevice(target, same));
    SourcePlace other;
    // The same sector on another device number. The number need not belong to a real disk, as the
    // comparison does not look it up.
    other.stretches = {{under.disk + 1, under.startSector, 1}};
    EXPECT_FALSE(SharesDevice(target, other));
}

// A path longer than the entry's buffer is cut and still ends in a NUL, so it would then name
// another file. The scratch and fixture paths have to fit.
DeviceListItem ImageEntry(const std::string& path) {
    DeviceListItem entry;
    entry.kind = kDeviceEntryImage;
    std::snprintf(entry.imagePath, sizeof entry.imagePath, "%s", path.c_str());
    return entry;
}

// Builds a volume with a single extent, in sectors of the given disk. The entry refers to the
// caller's CDiskDevice, which must stay alive as long as the entry is used.
DeviceListItem VolumeEntry(char letter, CDiskDevice* disk, uint64_t start, uint64_t count) {
    DeviceListItem volume;
    volume.driveLetter = letter;
    volume.extents[0] = {start, count, disk};
    return volume;
}

// Deleted data of an image lives inside the image file, so only a target on a device that is itself read asks.
TEST(TargetOnSource, TheSameDriveRuleForImageAndDeviceSources) {
    std::string why;
    const std::string demo = velta::test::CachedFixture("make-demo-disk.sh", "", "demo-disk.img", why);
    ASSERT_FALSE(demo.empty()) << why;
    const std::string dir = ScratchDir("SameDriveRule");
    const std::string host = dir + "/out";
    const std::string besideImage = fs::path(demo).parent_path().string();
    fs::create_directories(host);
    velta::test::MountedLoopVolume loop(dir);
    // An empty reason means the loop volume is mounted. The folder made here then lies on the
    // device itself, unlike the host's folder of the same name.
    if (loop.why.empty()) fs::create_directories(loop.mountPoint + "/out");

    // The paths are joined with a colon and numbered in order: disk 0 is the demonstration image
    // and disk 1, if mounted, the loop device. The backend has to be set before a CDiskDevice
    // opens its number.
    velta::SetDiskBackend(std::make_unique<velta::ImageDiskBackend>(loop.why.empty() ? demo + ":" + loop.device : demo));
    {
        CDiskDevice demoDisk(0);
        ASSERT_TRUE(demoDisk.IsOpen());
        const DeviceListItem demoVolume = VolumeEntry('C', &demoDisk, 2048, 4096);
        const DeviceListItem demoWhole = VolumeEntry('*', &demoDisk, 0, demoDisk.GetTotalSectors() - 1);
        const DeviceListItem demoImage = ImageEntry(demo);
        const struct {
            const char* name;
            const DeviceListItem* source;
            std::string target;
            bool asks;
        } imageRows[] = {
            {"a volume of the demonstration disk, a folder of the host", &demoVolume, host, false},
            {"the demonstration disk whole, a folder beside its image", &demoWhole, besideImage, false},
            {"the demonstration disk's image, a folder beside it", &demoImage, besideImage, false},
            {"the image, a folder of the host", &demoImage, host, false},
        };
        // A folder beside the image shares the host's disk with it, yet no row asks. What counts
        // is the bytes of the image file, not the disk that the file is stored on, and new files
        // beside it do not touch those bytes.
        for (const auto& row : imageRows) EXPECT_EQ(IsSaveOnSourceDrive(row.target, row.source), row.asks) << row.name;
        // No source and a target path that does not exist both answer "no" instead of failing.
        EXPECT_FALSE(IsSaveOnSourceDrive(host, nullptr));
        EXPECT_FALSE(IsSaveOnSourceDrive("/no/such", &demoImage));

        // The rows above need no mount and have already run, so a host that cannot mount loop
        // devices still checks them before the skip.
        if (!loop.why.empty()) {
            velta::SetDiskBackend(nullptr);
            GTEST_SKIP() << "the device rows need a mounted loop device: " << loop.why;
        }
        CDiskDevice loopDisk(1);
        ASSERT_TRUE(loopDisk.IsOpen());
        const std::string onDevice = loop.mountPoint + "/out";
        const DeviceListItem loopVolume = VolumeEntry('D', &loopDisk, 0, loopDisk.GetTotalSectors());
        const DeviceListItem loopImage = ImageEntry(loop.device);
        const struct {
            const char* name;
            const DeviceListItem* source;
            std::string target;
            bool asks;
        } deviceRows[] = {
            {"the listed volume being recovered, a folder on it", &loopVolume, onDevice, true},
            {"the same volume, a folder of the host", &loopVolume, host, false},
            {"the device opened as a raw image, a folder on it", &loopImage, onDevice, true},
            {"a volume of the demonstration disk, a folder on the device", &demoVolume, onDevice, false},
            {"the demonstration disk's image, a folder on the device", &demoImage, onDevice, false},
        };
        // The loop device matches both as a listed volume and as an image path that names its
        // node. The demonstration disk does not, since the mounted volume is not backed by its
        // image.
        for (const auto& row : deviceRows) EXPECT_EQ(IsSaveOnSourceDrive(row.target, row.source), row.asks) << row.name;
    }
    velta::SetDiskBackend(nullptr);
}

// Every way a user mounts a card image to look inside, against the entries the windows hand the rule: the image
// opened as a file, the image presented as a disk (a volume of it, the whole disk) and the loop device itself. The
// same places answer the recovery's caution, the single-file caution and the disk image's refusal.
TEST(TargetOnSource, ACardImageMountedThroughALoopDeviceIsTheSource) {
    std::string why;
    const std::string cardFixture = velta::test::CachedFixture("make-deleted-ext2-card.sh", "", "deleted-ext2-card.img", why);
    ASSERT_FALSE(cardFixture.empty()) << why;
    const std::string diskFixture =
        velta::test::CachedFixture("make-deleted-ext2-card.sh", "partitioned", "deleted-ext2-disk.img", why);
    ASSERT_FALSE(diskFixture.empty()) << why;
    const std::string dir = ScratchDir("CardMounts");
    const std::string card = dir + "/card.img", disk = dir + "/disk.img";
    // The loops mount these copies, so anything a mount writes lands in the scratch folder and
    // leaves the cached fixtures as they were for other tests.
    fs::copy_file(cardFixture, card);
    fs::copy_file(diskFixture, disk);
    velta::test::LoopMount whole(card, "", "", dir + "/whole");
    // The first mount shows whether the host can do this at all, and if not the test is skipped.
    // After that the other two are expected to work, so their failure is a failure of the test.
    if (!whole.why.empty()) GTEST_SKIP() << whole.why;
    // 1048576 bytes are 2048 sectors of 512, the partition's start. This loop therefore begins at
    // the file system, while the next one covers the whole image and mounts the partition node the
    // kernel makes for it.
    velta::test::LoopMount offset(disk, "-o 1048576", "", dir + "/offset");
    velta::test::LoopMount parted(disk, "-P", "p1", dir + "/parted");
    ASSERT_TRUE(offset.why.empty()) << offset.why;
    ASSERT_TRUE(parted.why.empty()) << parted.why;

    velta::SetDiskBackend(std::make_unique<velta::ImageDiskBackend>(card + ":" + disk));
    {
        CDiskDevice cardDisk(0), diskDisk(1);
        ASSERT_TRUE(cardDisk.IsOpen() && diskDisk.IsOpen());
        const DeviceListItem cardImage = ImageEntry(card);
        const DeviceListItem loopImage = ImageEntry(whole.device);
        const DeviceListItem cardVolume = VolumeEntry('C', &cardDisk, 0, cardDisk.GetTotalSectors());
        const DeviceListItem cardWhole = VolumeEntry('*', &cardDisk, 0, cardDisk.GetTotalSectors() - 1);
        // Sectors 2048 to 18431 are the partition and 0 to 2047 the space before it. Both come
        // from one image file, so comparing the file alone would not tell them apart: the byte
        // ranges must be compared.
        const DeviceListItem diskVolume = VolumeEntry('D', &diskDisk, 2048, 16384);
        const DeviceListItem diskFront = VolumeEntry('E', &diskDisk, 0, 2048);
        const struct {
            const char* name;
            const DeviceListItem* source;
            std::string folder;
            bool onSource;
        } rows[] = {
            {"the loop device opened as a raw image, a folder on its mount", &loopImage, whole.mountPoint, true},
            {"the card image, a folder on its loop device's mount", &cardImage, whole.mountPoint, true},
            {"the card presented as a disk, its volume", &cardVolume, whole.mountPoint, true},
            {"the card presented as a disk, whole", &cardWhole, whole.mountPoint, true},
            {"a partition of a disk image, mounted through a loop at its offset", &diskVolume, offset.mountPoint, true},
            {"the same partition, mounted through a partitioned loop", &diskVolume, parted.mountPoint, true},
            {"the sectors before the partition, its mount at the offset", &diskFront, offset.mountPoint, false},
            {"the sectors before the partition, its partitioned loop's mount", &diskFront, parted.mountPoint, false},
            {"the disk image's partition, a folder on the card's mount", &diskVolume, whole.mountPoint, false},
            {"the card image, a folder beside it", &cardImage, dir, false},
        };
        // The three cautions must agree on each row. The folders are real mounts, so the answer
        // has to go from the mount to its loop device, on to the backing file and then to the
        // bytes the source reads.
        for (const auto& row : rows) {
            SCOPED_TRACE(row.name);
            EXPECT_EQ(IsSaveOnSourceDrive(row.folder, row.source), row.onSource) << "the recovery's caution";
            // The test does not create recovered.jpg, so the answer has to come from the folder it
            // would be written to.
            EXPECT_EQ(IsPathOnSource(row.folder + "/recovered.jpg", PlaceOfSource(*row.source)), row.onSource)
                << "the single file's caution";
            // The refusal is a text and empty means allowed, hence the negated flag. The second
            // argument is just the source's name here, so the place decides.
            EXPECT_EQ(ImageDestinationRefusal(PlaceOfSource(*row.source), "src", row.folder + "/copy.edi").empty(),
                      !row.onSource)
                << "the disk image's refusal";
        }
        const struct {
            const char* name;
            const DeviceListItem* source;
            std::string file;
            bool ofSource;
        } files[] = {
            {"the card image itself", &cardImage, card, true},
            {"the card image, read as a disk", &cardVolume, card, true},
            {"the file behind the loop device being read", &loopImage, card, true},
            {"the loop device over the card image", &cardImage, whole.device, true},
            {"the disk image, read from its partition", &diskVolume, disk, true},
            {"the partition's node of the partitioned loop", &diskVolume, parted.volume, true},
            {"the other image", &cardImage, disk, false},
            {"a file beside the image", &cardImage, card + ".sums", false},
        };
        // The file must exist with an inode of its own, so that its row shows that a name starting
        // like the image's is not enough for a match.
        WriteFileBytes(card + ".sums", "");
        // A loop device and a partition's node count as the source too, since writing to either
        // changes the image behind it. The disk image counts as a whole even when just its
        // partition is read.
        for (const auto& row : files) EXPECT_EQ(IsFileOfSource(row.file, PlaceOfSource(*row.source)), row.ofSource) << row.name;
        EXPECT_NE(ImageDestinationRefusal(PlaceOfSource(cardVolume), card, card).find("is the source being imaged"),
                  std::string::npos);
    }
    // By this point the block has ended and both CDiskDevice objects are gone, so neither is left
    // open when the backend they were opened through is taken away.
    velta::SetDiskBackend(nullptr);
}

// The layers of a mount table over a sysfs tree: btrfs to every member device, an overlay to its upper folder's
// file system, FUSE to its absolute source; nothing for a network file system or a FUSE source nobody serves.
TEST(TargetOnSource, EachLayerOfAMountIsFollowedToWhatItWrites) {
    const std::string dir = ScratchDir("FakeLayers");
    struct stat here {};
    ASSERT_EQ(::stat(dir.c_str(), &here), 0);
    // Not the disk under the scratch folder, which the FUSE row's image lies on.
    std::string node;
    struct stat member {};
    for (const fs::directory_entry& e : fs::directory_iterator("/dev")) {
        // Takes the first block device node whose number differs from that of the scratch folder's
        // file system. The node must be real because the btrfs mount below names it by path, and
        // its number can be had only from the node.
        if (::stat(e.path().c_str(), &member) == 0 && S_ISBLK(member.st_mode) && member.st_rdev != here.st_dev) {
            node = e.path();
            break;
        }
    }
    if (node.empty()) GTEST_SKIP() << "no block device node in /dev for the btrfs mount to name";
    FakeSysfs sys(dir + "/sys");
    const uint64_t first = member.st_rdev;
    // The real node's number is entered in the made-up tree under a made-up name. A lookup that
    // starts at the node in /dev thus carries on in this tree and not in the machine's own sysfs.
    sys.Disk("virtual/block/first", std::to_string(::major(first)) + ":" + std::to_string(::minor(first)), false);
    sys.Disk("pci/sdb", "8:16", false);
    sys.Disk("pci/sdc", "8:32", false);
    const fs::path devices = dir + "/sys/fs/btrfs/5a1e2d3c-4a5b-6c7d-8e9f-a0b1c2d3e4f5/devices";
    fs::create_directories(devices);
    // Four steps up from the devices folder lead back to the top of the tree. The mount names just
    // one device, so the second member, sdb, can be found only through this folder.
    fs::create_directory_symlink("../../../../devices/virtual/block/first", devices / "first");
    fs::create_directory_symlink("../../../../devices/pci/sdb", devices / "sdb");
    const std::string card = dir + "/card.img";
    WriteFileBytes(card, std::string(1024, 'c'));
    struct stat cardStat {};
    ASSERT_EQ(::stat(card.c_str(), &cardStat), 0);
    // The mount points exist but the "new" folders asked about below do not, so each answer must
    // come from the part of the path that exists.
    for (const char* f : {"bt", "ext/up", "ext/work", "ov", "fu", "nfs", "rel"}) fs::create_directories(dir + "/" + f);
    // An entry starts with the major and minor number, the mount point and the source. Those with
    // major 0 have no disk of their own and must be followed further: the overlay's upper folder
    // lies under ext, which leads to 8:32. The folders really lie on the scratch file system, so
    // their entries are found by mount point, not by device number.
    const std::vector<velta::MountEntry> mounts = {
        {0, 40, dir + "/bt", node, "btrfs", 0, "/home", "rw,subvol=/home"},
        {8, 32, dir + "/ext", "/dev/sdc", "ext4", 0, "/", "rw"},
        {0, 41, dir + "/ov", "overlay", "overlay", 0, "/", "rw,lowerdir=/l,upperdir=" + dir + "/ext/up,workdir=" + dir + "/ext/work"},
        {0, 42, dir + "/fu", card, "fuse.ext4", 0, "/", "rw"},
        {0, 43, dir + "/nfs", "server:/export", "nfs4", 0, "/", "rw"},
        {0, 44, dir + "/rel", "nobody-serves-this.img", "fuse.ext4", 0, "/", "rw"},
    };
    using V = std::vector<DiskStretch>;
    const struct {
        const char* folder;
        V stretches;
        bool card;
    } rows[] = {
        {"bt/new", {{first, 0, UINT64_MAX}, {Dev(8, 16), 0, UINT64_MAX}}, false},
        {"ov/new", {{Dev(8, 32), 0, UINT64_MAX}}, false},
        {"fu/new", {}, true},
        {"nfs/new", {}, false},
        {"rel/new", {}, false},
    };
    for (const auto& row : rows) {
        TargetPlace t = PlaceOfTarget(dir + "/" + row.folder, mounts, sys.DevBlock());
        // Members are read in no fixed order, so both lists are sorted by disk before they are
        // compared.
        std::sort(t.stretches.begin(), t.stretches.end(), [](auto& a, auto& b) { return a.disk < b.disk; });
        V want = row.stretches;
        std::sort(want.begin(), want.end(), [](auto& a, auto& b) { return a.disk < b.disk; });
        EXPECT_EQ(t.stretches, want) << row.folder;
        // A mount served from an image file counts as the whole file, from byte 0 with an open
        // end, because the mount does not tell which part is written.
        const bool card = std::any_of(t.files.begin(), t.files.end(), [&](const FileStretch& f) {
            return f.device == cardStat.st_dev && f.inode == cardStat.st_ino && f.start == 0 && f.count == UINT64_MAX;
        });
        EXPECT_EQ(card, row.card) << row.folder;
    }
}

TEST(TargetOnSource, AFileSystemWithoutItsOwnDeviceIsNamedByItsMountSource) {
    const std::string dir = ScratchDir("MountSource");
    struct stat st {};
    ASSERT_EQ(::stat(dir.c_str(), &st), 0);
    // With a device of its own, a file system is answered from stat alone, so an empty mount table
    // will do. Where the major number is 0, as on tmpfs, this check does not apply and is left
    // out.
    if (::major(st.st_dev) != 0) {
        EXPECT_EQ(BlockDeviceOfPath(dir, {}), static_cast<uint64_t>(st.st_dev));
    }
    // /proc has device major 0; a mount table that names a block device as its source gives that device.
    struct stat proc {};
    ASSERT_EQ(::stat("/proc", &proc), 0);
    ASSERT_EQ(::major(proc.st_dev), 0u);
    std::string block;
    for (const fs::directory_entry& e : fs::directory_iterator("/dev")) {
        struct stat b {};
        if (::stat(e.path().c_str(), &b) == 0 && S_ISBLK(b.st_mode)) {
            block = e.path();
            break;
        }
    }
    // The entry matches /proc, but its source "proc" is no block device, so the answer is 0. This
    // needs no device node and runs before the skip.
    EXPECT_EQ(BlockDeviceOfPath("/proc", {{0, ::minor(proc.st_dev), "/proc", "proc", "proc", 0, "/", ""}}), 0u);
    if (block.empty()) GTEST_SKIP() << "no block device node in /dev";
    struct stat b {};
    ASSERT_EQ(::stat(block.c_str(), &b), 0);
    // The same entry with a device node as its source gives the number of the node's device
    // (st_rdev), not that of the file system holding the node.
    EXPECT_EQ(BlockDeviceOfPath("/proc", {{0, ::minor(proc.st_dev), "/proc", block, "btrfs", 0, "/", ""}}),
              static_cast<uint64_t>(b.st_rdev));
    // Here the source is a real block device but neither the minor number nor the mount point fits
    // /proc. An entry for another mount must not lend its device, so the answer is 0.
    EXPECT_EQ(BlockDeviceOfPath("/proc", {{0, ::minor(proc.st_dev) + 1, "/x", block, "btrfs", 0, "/", ""}}), 0u);
}

}  // namespace
