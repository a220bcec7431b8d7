// The file-system guess from an image caption, and the same-drive test by letter over a volume list.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/model/FileSystemType.h"
#include "storage/device/CDiskDevice.h"
#include "wizard/rules/ChosenDevice.h"
#include "wizard/rules/ImageCaption.h"

namespace {

TEST(ImageCaption, TheCaptionTailNamesTheFileSystem) {
    const struct {
        const char* caption;
        uint32_t current;
        uint32_t guessed;
    } rows[] = {
        {"CARD (F:\\ FAT16)", kFsNtfs, kFsFat16},
        {"FLOPPY (A:\\ FAT12)", kFsNtfs, kFsFat12},
        {"STICK (E:\\ FAT32)", kFsFat12, kFsFat32},
        {"DATA (D:\\ NTFS)", kFsFat12, kFsNtfs},
        {"CAM (G:\\ EXFAT)", kFsFat12, kFsExFat},
        {"EXFAT)", kFsFat12, kFsExFat},
        {"LINUX (*:\\ EXT2)", kFsFat32, kFsFat32},
        {"odd (H:\\ UNKNOWN)", kFsNtfs, kFsNtfs},
        {"DATA (D:\\ ntfs)", kFsFat16, kFsFat16},
        {"FAT32", kFsNtfs, kFsNtfs},  // no closing character after the number
        {"32)", kFsNtfs, kFsFat32},
        {"2)", kFsNtfs, kFsNtfs},
        {"", kFsFat16, kFsFat16},
    };
    for (const auto& row : rows) EXPECT_EQ(GuessFileSystemFromCaption(row.caption, row.current), row.guessed) << row.caption;
}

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
    DeviceList volumes{&c, &d, &e};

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
