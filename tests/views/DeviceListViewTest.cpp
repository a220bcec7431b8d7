// The device view fed by the real device list of partitioned images made with sfdisk and mkfs.fat --offset: the
// volume rows' names, capacities, icons and information lines.
#include <QApplication>
#include <gtest/gtest.h>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/UiHelpers.h"
#include "platform/DiskBackend.h"
#include "platform/DriveLetters.h"
#include "storage/enumeration/CCollectAllBasicPartitionandDynamicVolume.h"
#include "storage/util/ListHelpers.h"
#include "support/FixtureCache.h"
#include "support/FourKibibyteSectorDisk.h"
#include "support/TestSupport.h"
#include "views/devices/CDeviceSelectCtrl.h"
#include "views/devices/DeviceRowTexts.h"

using namespace velta::test;

namespace {

// Checks the device rows from two sides. The first two tests point VELTA_DISK_IMAGES at images or
// a device, collect disks and then volumes, and compare what VolumeRowInfo makes of them; the
// third fills a DeviceListItem by hand and needs no disk. The variable, the disk backend and the
// table of drive letters are shared by the whole process, so each test puts back what it changed.
struct ExpectedRow {
    std::string name;
    uint64_t sectors;
    int iconKind;
};

TEST(DeviceListView, ListsTheVolumesOfImageDisks) {
    std::string why;
    const std::string dir = CachedFixture("make-partitioned-disks.sh", "", "partitioned", why);
    ASSERT_FALSE(dir.empty()) << why;
    // The second disk is presented as a USB stick.
    const std::string images = dir + "/mbr.img:" + dir + "/whole.img,bus=7,vendor=Acme,product=Stick";
    // The variable is set before the backend is reset, and the end of the test undoes both in the
    // same order, so that later tests do not work on these images.
    setenv("VELTA_DISK_IMAGES", images.c_str(), 1);
    velta::SetDiskBackend(nullptr);

    DiskList disks;
    CollectPhysicalDisks(disks);
    DeviceList volumes;
    CCollectAllBasicPartitionandDynamicVolume collect;
    collect.CollectAllBasicPartitionandDynamicVolume(volumes, disks);
    collect.sort(volumes);

    CDeviceSelectCtrl ctrl;
    ctrl.resize(700, 300);
    ctrl.View().LoadRowIcons({213, 211, 212, 354, 353, 352, 358});
    for (const DeviceListItem* item : volumes) ctrl.View().AddDeviceRow(VolumeRowInfo(*item));

    // The rows are in the order that sort leaves. Sizes are in 512-byte sectors: 32768 is 16 MiB,
    // 81920 is 40 MiB and 16384 is 8 MiB.
    const std::vector<ExpectedRow> expected = {
        {"C : MBRFAT16  (FAT16)", 32768, kDeviceIconVolume},
        {"D : MBRNTFS  (NTFS)", 32768, kDeviceIconVolume},
        {"E : MBRFAT32  (FAT32)", 81920, kDeviceIconVolume},
        {"F : MBREXT2  (EXT2)", 16384, kDeviceIconVolume},
        {"G : WHOLEDISK  (FAT16)", 32768, kDeviceIconUsb},
    };
    // Has to stop the test on a mismatch, because the loop indexes both the rows and the volumes
    // by the expected count.
    ASSERT_EQ(ctrl.View().GetRowCount(), static_cast<int>(expected.size()));
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(expected[i].name);
        const DeviceRow& row = ctrl.View().Row(static_cast<int>(i));
        EXPECT_EQ(row.cells[0].text, expected[i].name);
        EXPECT_EQ(row.cells[1].text, FormatSectorSize(expected[i].sectors));
        ASSERT_NE(row.cells[0].icon, nullptr);
        EXPECT_FALSE(row.cells[0].icon->isNull()) << "the bitmap of the kind is loaded";
        EXPECT_EQ(VolumeRowInfo(*volumes[i]).iconKind, expected[i].iconKind);
        // The row keeps a pointer to the list's own item, not to a copy.
        EXPECT_EQ(row.itemData, volumes[i]);
        // Partitions of image disks have no Linux device, so the information is the disk's description alone.
        EXPECT_EQ(row.cells[2].text, std::string(volumes[i]->description));
    }
    EXPECT_NE(ctrl.View().Row(4).cells[2].text.find("Acme"), std::string::npos);

    // The rows go first, since they point at the items in volumes.
    ctrl.View().RemoveAllRows();
    volumes.clear();
    disks.clear();
    unsetenv("VELTA_DISK_IMAGES");
    velta::SetDiskBackend(nullptr);
}

// A real drive of 4096-byte sectors: one row over the whole drive whose second line says why it has no volumes.
TEST(DeviceListView, DriveOfFourKibibyteSectorsIsOneRawRowWithItsNote) {
    FourKibibyteSectorDisk disk;
    if (disk.device.empty()) GTEST_SKIP() << disk.why;
    setenv("VELTA_DISK_IMAGES", disk.device.c_str(), 1);
    velta::SetDiskBackend(nullptr);
    DiskList disks;
    CollectPhysicalDisks(disks);
    DeviceList volumes;
    CCollectAllBasicPartitionandDynamicVolume().CollectAllBasicPartitionandDynamicVolume(volumes, disks);
    // Stops here on an empty list, because volumes[0] is read next.
    ASSERT_EQ(volumes.size(), 1u);
    const DeviceRowInfo info = VolumeRowInfo(*volumes[0]);
    EXPECT_EQ(info.name, "* :   (RAW)");
    // The unit stays 512 bytes whatever the drive uses: 64 MiB is 131072 of these, but 16384
    // sectors of 4096 bytes.
    EXPECT_EQ(info.sizeInSectors, 131072u) << "64 MiB in 512-byte sectors";
    EXPECT_EQ(info.information, disk.Name() + "\n" + kFourKibibyteSectorNote);
    volumes.clear();
    disks.clear();
    unsetenv("VELTA_DISK_IMAGES");
    velta::SetDiskBackend(nullptr);
}

TEST(DeviceListView, VolumeRowsNameTheirLinuxDevice) {
    DeviceListItem item;
    item.driveLetter = 'Q';
    std::snprintf(item.label, sizeof item.label, "%s", "STICK");
    item.fileSystemType = 2;
    item.usb = 1;
    std::snprintf(item.description, sizeof item.description, "%s", "Acme  Stick  USB Device");
    EXPECT_EQ(VolumeDeviceText(item), "") << "a letter without a device";
    // The letter's device path is kept outside the item, so the same unchanged item now gives a
    // device text, and its information gains a second line.
    velta::SetDevicePathOfLetter('Q', "/dev/null");
    // Not a block device, so never mounted.
    EXPECT_EQ(VolumeDeviceText(item), "/dev/null");
    DeviceRowInfo info = VolumeRowInfo(item);
    EXPECT_EQ(info.name, "Q : STICK  (FAT32)");
    EXPECT_EQ(info.information, "Acme  Stick  USB Device\n/dev/null");
    EXPECT_EQ(info.iconKind, kDeviceIconUsb);
    EXPECT_EQ(info.sizeInSectors, 0u) << "no device, no size";
    // Clears the shared entry for Q. The checks below would not notice it, as they use no letter.
    velta::SetDevicePathOfLetter('Q', "");

    // Without a letter the name starts with an asterisk, and an unlisted file system type reads
    // UNKNOWN. usb is still 1, so the icon shows that floppy takes precedence.
    item.driveLetter = 0;
    item.floppy = 1;
    item.fileSystemType = 42;
    info = VolumeRowInfo(item);
    EXPECT_EQ(info.name, "* : STICK  (UNKNOWN)");
    EXPECT_EQ(info.iconKind, kDeviceIconFloppy);
    EXPECT_EQ(info.information, "Acme  Stick  USB Device");
}

}  // namespace
