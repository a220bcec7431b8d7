// The same-device test: disk stretches read from a sysfs tree laid out as the kernel does (partitions, device
// mapper and md members), the overlap rule, and real folders against image and device sources: the demonstration
// disk's image and a volume on a loop device mounted through ntfs-3g.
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
#include "support/FixtureCache.h"
#include "support/MountedLoopVolume.h"
#include "support/TestSupport.h"
#include "wizard/rules/SaveTargetDevice.h"

namespace fs = std::filesystem;

namespace {

using velta::test::ScratchDir;
using velta::test::WriteFileBytes;

// Whether a save would land on the drive being read is decided by turning both sides into
// stretches, each a disk number with a start sector and a count, and looking for an overlap. The
// first tests feed that logic from a fake sysfs tree and from hand-written stretches; the later
// ones use real folders, an image file and, where mounting works, a loop device.
// IsSaveOnSourceDrive is the end of the path, taking a target folder and a device list entry. The
// disk backend is shared by the whole process, so the test that sets it also resets it. Dev builds
// the device numbers that the stretches are keyed by.
uint64_t Dev(unsigned major, unsigned minor) { return ::makedev(major, minor); }

// /sys/devices/... with the block folders, /sys/dev/block/M:m links to them, as the kernel lays them out.
class FakeSysfs {
public:
    explicit FakeSysfs(const std::string& root) : m_root(root) {}
    std::string DevBlock() const { return m_root + "/dev/block"; }

    // Only disks get a "removable" file. Partitions have none, so a question about a partition has
    // to be answered from the folder above it.
    void Disk(const std::string& at, const std::string& dev, bool removable) {
        Folder(at, dev);
        WriteFileBytes(m_root + "/devices/" + at + "/removable", removable ? "1\n" : "0\n");
    }
    // The path must lie inside the disk's folder, as "pci/sda/sda1" does in "pci/sda", because the
    // parent folder is what ties a partition to its disk. Start and size are sector counts written
    // as decimal text with a newline.
    void Partition(const std::string& at, const std::string& dev, uint64_t start, uint64_t size) {
        Folder(at, dev);
        const std::string folder = m_root + "/devices/" + at;
        WriteFileBytes(folder + "/partition", "1\n");
        WriteFileBytes(folder + "/start", std::to_string(start) + "\n");
        WriteFileBytes(folder + "/size", std::to_string(size) + "\n");
    }
    // A member is a relative link in "slaves", named after the device it leads to. It can point to
    // a partition, to another mapped device or, for the loop case, to the owner itself.
    void Member(const std::string& at, const std::string& member) {
        const fs::path slaves = m_root + "/devices/" + at + "/slaves";
        fs::create_directories(slaves);
        const fs::path target = fs::path(m_root + "/devices/" + member);
        fs::create_directory_symlink(fs::relative(target, slaves), slaves / target.filename());
    }

private:
    // Each device is reachable both ways: its folder holds the number in "dev", and a link named
    // by that number, such as "8:1", leads back to the folder. Lookups start from the link.
    void Folder(const std::string& at, const std::string& dev) {
        const std::string folder = m_root + "/devices/" + at;
        fs::create_directories(folder);
        WriteFileBytes(folder + "/dev", dev + "\n");
        fs::create_directories(m_root + "/dev/block");
        fs::create_directory_symlink(fs::relative(folder, m_root + "/dev/block"), m_root + "/dev/block/" + dev);
    }
    std::string m_root;
};

TEST(SaveTargetDevice, StretchesFollowPartitionsAndDeviceMembers) {
    FakeSysfs sys(ScratchDir("FakeSysfs"));
    sys.Disk("pci/sda", "8:0", true);
    sys.Partition("pci/sda/sda1", "8:1", 2048, 1000);
    sys.Partition("pci/sda/sda2", "8:2", 4096, 2000);
    sys.Disk("pci/sdb", "8:16", false);
    sys.Partition("pci/sdb/sdb1", "8:17", 2048, 500);
    // dm-0 spans sda2 and sdb1, and md0 sits on dm-0, so resolving md0 takes two steps before it
    // reaches partitions.
    sys.Disk("virtual/block/dm-0", "253:0", false);
    sys.Member("virtual/block/dm-0", "pci/sda/sda2");
    sys.Member("virtual/block/dm-0", "pci/sdb/sdb1");
    sys.Disk("virtual/block/md0", "9:0", false);
    sys.Member("virtual/block/md0", "virtual/block/dm-0");
    sys.Disk("virtual/block/dm-1", "253:1", false);
    sys.Member("virtual/block/dm-1", "virtual/block/dm-1");  // a loop: the walk must end

    const std::string root = sys.DevBlock();
    using V = std::vector<DiskStretch>;
    EXPECT_EQ(DiskStretchesOfDevice(Dev(8, 1), root), (V{{Dev(8, 0), 2048, 1000}}));
    // A whole disk is given as sector 0 with the largest possible count, so it overlaps any
    // stretch on that disk that is not empty. The fake disk has no size file to read a real count
    // from.
    EXPECT_EQ(DiskStretchesOfDevice(Dev(8, 0), root), (V{{Dev(8, 0), 0, UINT64_MAX}}));
    V members = DiskStretchesOfDevice(Dev(253, 0), root);
    // Directory order of the members is not fixed, so they are sorted by disk number before
    // comparing.
    std::sort(members.begin(), members.end(), [](auto& a, auto& b) { return a.disk < b.disk; });
    EXPECT_EQ(members, (V{{Dev(8, 0), 4096, 2000}, {Dev(8, 16), 2048, 500}}));
    EXPECT_EQ(DiskStretchesOfDevice(Dev(9, 0), root).size(), 2u) << "md over dm over partitions";
    // A device that leads only to itself yields no stretch. Unknown numbers and 0 also give an
    // empty list instead of an error.
    EXPECT_TRUE(DiskStretchesOfDevice(Dev(253, 1), root).empty());
    EXPECT_TRUE(DiskStretchesOfDevice(Dev(7, 7), root).empty());
    EXPECT_TRUE(DiskStretchesOfDevice(0, root).empty());
    EXPECT_TRUE(IsRemovableDevice(Dev(8, 1), root)) << "a partition asks its disk";
    EXPECT_TRUE(IsRemovableDevice(Dev(8, 0), root));
    EXPECT_FALSE(IsRemovableDevice(Dev(8, 17), root));
    EXPECT_FALSE(IsRemovableDevice(Dev(7, 7), root));
}

TEST(SaveTargetDevice, ATargetSharesTheSourceByOverlappingStretches) {
    TargetPlace target;
    target.blockDevice = Dev(8, 1);
    // The target covers sectors 2048 to 3047. A stretch starting at 3048 or ending at 2047 only
    // touches it and is not shared, while one from 2900 for 500 sectors overlaps up to 3047 and
    // is. For a source with several stretches, one overlap is enough.
    target.stretches = {{Dev(8, 0), 2048, 1000}};
    const struct {
        const char* name;
        SourcePlace source;
        bool shared;
    } rows[] = {
        {"the same partition", {{{Dev(8, 0), 2048, 1000}}}, true},
        {"a volume inside it", {{{Dev(8, 0), 2500, 10}}}, true},
        {"the partition after it", {{{Dev(8, 0), 3048, 100}}}, false},
        {"the partition before it", {{{Dev(8, 0), 0, 2048}}}, false},
        {"the whole disk", {{{Dev(8, 0), 0, UINT64_MAX}}}, true},
        {"a member of a spanned volume", {{{Dev(8, 16), 0, 10}, {Dev(8, 0), 2900, 500}}}, true},
        {"another disk", {{{Dev(8, 16), 2048, 1000}}}, false},
        {"an image file (no stretches)", {}, false},
    };
    for (const auto& row : rows) EXPECT_EQ(SharesDevice(target, row.source), row.shared) << row.name;
    EXPECT_FALSE(SharesDevice(TargetPlace{}, SourcePlace{{{Dev(8, 0), 0, UINT64_MAX}}})) << "an unknown target never matches";
}

// The machine's own disk under the build folder stands for a volume of the source, as a volume list would give it.
TEST(SaveTargetDevice, ARealFolderAgainstAMockedVolumeOfItsDisk) {
    const std::string dir = ScratchDir("SameDeviceMocked");
    const TargetPlace target = PlaceOfTarget(dir, velta::ReadMountTable());
    ASSERT_TRUE(fs::is_directory(dir));
    if (target.stretches.empty()) GTEST_SKIP() << "the build folder lies on no block device sysfs knows";
    const DiskStretch& under = target.stretches.front();
    SourcePlace same;
    // One sector at the start of the target's own stretch is the smallest source that must still
    // match.
    same.stretches = {{under.disk, under.startSector, 1}};
    EXPECT_TRUE(SharesDevice(target, same));
    SourcePlace other;
    // The sector number stays the same and only the disk number changes, so a match here would
    // mean that disks were being ignored.
    other.stretches = {{under.disk + 1, under.startSector, 1}};
    EXPECT_FALSE(SharesDevice(target, other));
}

DeviceListItem ImageEntry(const std::string& path) {
    DeviceListItem entry;
    entry.kind = kDeviceEntryImage;
    // The path goes into a fixed array, so snprintf is given its size and always ends the text
    // with a zero byte.
    std::snprintf(entry.imagePath, sizeof entry.imagePath, "%s", path.c_str());
    return entry;
}

// Only the first extent is filled, so the volume is a single run of sectors on the given disk.
DeviceListItem VolumeEntry(char letter, CDiskDevice* disk, uint64_t start, uint64_t count) {
    DeviceListItem volume;
    volume.driveLetter = letter;
    volume.extents[0] = {start, count, disk};
    return volume;
}

// Deleted data of an image lives inside the image file, so only a target on a device that is itself read asks.
TEST(SaveTargetDevice, TheSameDriveRuleForImageAndDeviceSources) {
    std::string why;
    const std::string demo = velta::test::CachedFixture("make-demo-disk.sh", "", "demo-disk.img", why);
    ASSERT_FALSE(demo.empty()) << why;
    const std::string dir = ScratchDir("SameDriveRule");
    const std::string host = dir + "/out";
    const std::string besideImage = fs::path(demo).parent_path().string();
    fs::create_directories(host);
    velta::test::MountedLoopVolume loop(dir);
    // An empty "why" means that the volume is mounted. The folder has to be created on the mounted
    // volume, since the target must lie on the loop device.
    if (loop.why.empty()) fs::create_directories(loop.mountPoint + "/out");

    // The backend takes a colon-separated list, and the position in it is the disk index: the
    // demonstration image is 0 and the loop device, when there is one, is 1.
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
        for (const auto& row : imageRows) EXPECT_EQ(IsSaveOnSourceDrive(row.target, row.source), row.asks) << row.name;
        // Without a source entry, or with a target folder that does not exist, the answer is
        // false, so no question is asked.
        EXPECT_FALSE(IsSaveOnSourceDrive(host, nullptr));
        EXPECT_FALSE(IsSaveOnSourceDrive("/no/such", &demoImage));

        // The image rows above need no mount and have already run, so only the device rows are
        // skipped here.
        if (!loop.why.empty()) {
            // GTEST_SKIP returns from the test at once, so the reset at the end would not be
            // reached.
            velta::SetDiskBackend(nullptr);
            GTEST_SKIP() << "the device rows need a mounted loop device: " << loop.why;
        }
        CDiskDevice loopDisk(1);
        ASSERT_TRUE(loopDisk.IsOpen());
        const std::string onDevice = loop.mountPoint + "/out";
        const DeviceListItem loopVolume = VolumeEntry('D', &loopDisk, 0, loopDisk.GetTotalSectors());
        // The entry is of the image kind, but its path is a block device. Its row expects true, so
        // the kind of entry alone must not rule out a match.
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
        for (const auto& row : deviceRows) EXPECT_EQ(IsSaveOnSourceDrive(row.target, row.source), row.asks) << row.name;
    }
    // Both disks were declared in the block that has just closed, so they are destroyed before the
    // backend goes.
    velta::SetDiskBackend(nullptr);
}

TEST(SaveTargetDevice, AFileSystemWithoutItsOwnDeviceIsNamedByItsMountSource) {
    const std::string dir = ScratchDir("MountSource");
    struct stat st {};
    ASSERT_EQ(::stat(dir.c_str(), &st), 0);
    // Major 0 marks a file system without a block device of its own, where st_dev names no disk.
    // Otherwise st_dev is the answer, even with an empty mount table.
    if (::major(st.st_dev) != 0) {
        EXPECT_EQ(BlockDeviceOfPath(dir, {}), static_cast<uint64_t>(st.st_dev));
    }
    // /proc has device major 0; a mount table that names a block device as its source gives that device.
    struct stat proc {};
    ASSERT_EQ(::stat("/proc", &proc), 0);
    ASSERT_EQ(::major(proc.st_dev), 0u);
    std::string block;
    // Any block device node will do, since it only has to be named as a mount source and is never
    // opened.
    for (const fs::directory_entry& e : fs::directory_iterator("/dev")) {
        struct stat b {};
        if (::stat(e.path().c_str(), &b) == 0 && S_ISBLK(b.st_mode)) {
            block = e.path();
            break;
        }
    }
    // The entry matches /proc by device number, but its source "proc" is no block device, so the
    // result is 0.
    EXPECT_EQ(BlockDeviceOfPath("/proc", {{0, ::minor(proc.st_dev), "/proc", "proc", "proc"}}), 0u);
    if (block.empty()) GTEST_SKIP() << "no block device node in /dev";
    struct stat b {};
    ASSERT_EQ(::stat(block.c_str(), &b), 0);
    // The result must be st_rdev, the device the node stands for. st_dev would be the file system
    // that holds the node.
    EXPECT_EQ(BlockDeviceOfPath("/proc", {{0, ::minor(proc.st_dev), "/proc", block, "btrfs"}}),
              static_cast<uint64_t>(b.st_rdev));
    // With the minor number one higher, the entry no longer belongs to /proc, so its valid source
    // must not be used.
    EXPECT_EQ(BlockDeviceOfPath("/proc", {{0, ::minor(proc.st_dev) + 1, "/x", block, "btrfs"}}), 0u);
}

}  // namespace
