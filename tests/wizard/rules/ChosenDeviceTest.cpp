// The same-drive test by letter over a volume list.
#include <gtest/gtest.h>

#include "storage/device/CDiskDevice.h"
#include "wizard/rules/ChosenDevice.h"

namespace {

DeviceListItem Volume(char letter, CDiskDevice* disk, uint64_t start, uint64_t count) {
    DeviceListItem item;
    item.driveLetter = letter;
    item.extents[0] = {start, count, disk};
    return item;
}

TEST(ChosenDevice, ALetterIsOnTheChosenDeviceByLetterOrBySharedSectors) {
    // Disk numbers past the backend's list: nothing opens, the numbers still tell the disks apart.
    CDiskDevice disk0(kMaxDiskNumber - 2), disk1(kMaxDiskNumber - 1);
    DeviceListItem c = Volume('C', &disk0, 2048, 1000);
    DeviceListItem d = Volume('D', &disk0, 4096, 1000);
    DeviceListItem e = Volume('E', &disk1, 2048, 1000);
    DeviceEntryList volumes{&c, &d, &e};

    EXPECT_FALSE(IsDriveOnChosenDevice(nullptr, volumes, 'C'));
    EXPECT_TRUE(IsDriveOnChosenDevice(&c, volumes, 'C'));
    EXPECT_FALSE(IsDriveOnChosenDevice(&c, volumes, 'D'));

    DeviceListItem image;
    image.kind = kDeviceEntryImage;
    image.driveLetter = 'C';
    EXPECT_FALSE(IsDriveOnChosenDevice(&image, volumes, 'C'));

    // A volume without a letter (and a whole disk, "*") answers by overlap with the lettered volume.
    DeviceListItem hidden = Volume(0, &disk0, 2500, 10);
    EXPECT_TRUE(IsDriveOnChosenDevice(&hidden, volumes, 'C'));
    EXPECT_FALSE(IsDriveOnChosenDevice(&hidden, volumes, 'D'));
    EXPECT_FALSE(IsDriveOnChosenDevice(&hidden, volumes, 'E')) << "same sectors, another disk";
    EXPECT_FALSE(IsDriveOnChosenDevice(&hidden, volumes, 'Q')) << "no volume has that letter";
    DeviceListItem whole = Volume('*', &disk1, 0, 1u << 20);
    EXPECT_TRUE(IsDriveOnChosenDevice(&whole, volumes, 'E'));
    EXPECT_FALSE(IsDriveOnChosenDevice(&whole, volumes, 'C'));
}

}  // namespace
