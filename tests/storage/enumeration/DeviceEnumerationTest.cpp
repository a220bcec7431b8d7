// Disk collection limits, disk descriptions, and the order of the device list.
#include <gtest/gtest.h>

#include <unistd.h>

#include "platform/DiskBackend.h"
#include "storage/enumeration/CCollectAllBasicPartitionandDynamicVolume.h"
#include "storage/util/ListHelpers.h"
#include "support/TestSupport.h"

using namespace velta::test;

TEST(CollectPhysicalDisks, KeepsDisksUpToFiftyTebibytes) {
    // A 50 TiB sparse file needs a file system that allows one; ext4 stops at 16 TiB, tmpfs does not.
    const std::string base = "/dev/shm/velta-enum-" + std::to_string(::getpid());
    const std::string exact = base + "-exact.img", over = base + "-over.img";
    if (RunShell("truncate -s 50T " + exact + " && truncate -s 54975581389312 " + over + " 2>/dev/null") != 0) {
        RunShell("rm -f " + exact + " " + over);
        GTEST_SKIP() << "no file system here holds a 50 TiB sparse file";
    }
    velta::SetDiskBackend(std::make_unique<velta::ImageDiskBackend>(exact + ":" + over + ":" + base + "-missing.img"));
    DiskList disks;
    CollectPhysicalDisks(disks);
    RunShell("rm -f " + exact + " " + over);
    velta::SetDiskBackend(nullptr);
    ASSERT_EQ(disks.size(), 1u);
    EXPECT_EQ(disks[0]->GetDiskNumber(), 0);
}

TEST(DescribeDisk, VendorInParenthesesCountsAsNone) {
    const std::string dir = ScratchDir("describe");
    ASSERT_EQ(RunShell("truncate -s 1M " + dir + "/a.img"), 0);
    velta::SetDiskBackend(std::make_unique<velta::ImageDiskBackend>(
        dir + "/a.img,bus=7,vendor=Acme,product=Stick:" + dir + "/a.img,bus=11,vendor=(Standard disk drives),product=" +
        std::string(60, 'P')));
    CDiskDevice usb(0), sata(1);
    char text[kDiskDescriptionSize];
    DescribeDisk(&usb, text, sizeof text);
    EXPECT_STREQ(text, "Acme  Stick  USB Device");
    DescribeDisk(&sata, text, sizeof text);
    EXPECT_EQ(std::string(text), std::string(49, 'P'));  // cut to 49 characters
    velta::SetDiskBackend(nullptr);
}

// An image file has no bus, whose name would leave the separator's blanks at the end of the description.
TEST(DescribeDisk, EndsWithoutBlanksWhenTheBusHasNoName) {
    const std::string dir = ScratchDir("describe-blanks");
    ASSERT_EQ(RunShell("truncate -s 1M " + dir + "/lost-demo.img"), 0);
    const std::string image = dir + "/lost-demo.img";
    velta::SetDiskBackend(std::make_unique<velta::ImageDiskBackend>(
        image + ":" + image + ",vendor=Acme,product=Stick:" + image + ",bus=7,vendor=Acme,product=" + std::string(41, 'P')));
    // The last one is cut to 49 characters right after the blanks before its bus name.
    const std::string expected[] = {"lost-demo.img", "Acme  Stick", "Acme  " + std::string(41, 'P')};
    for (int n = 0; n < 3; ++n) {
        CDiskDevice disk(n);
        char text[kDiskDescriptionSize];
        DescribeDisk(&disk, text, sizeof text);
        EXPECT_EQ(text, expected[n]) << n;
    }
    velta::SetDiskBackend(nullptr);
}

TEST(DeviceListSort, LetteredEntriesFirstThenLetterlessInTheirOrder) {
    const std::pair<std::string, std::string> cases[] = {
        {"D.C.", "CD.."},  // '.' stands for an entry without a letter
        {"....", "...."},
        {"", ""},
        {"EC", "CE"},
    };
    for (const auto& [letters, expected] : cases) {
        DeviceList list;
        for (size_t i = 0; i < letters.size(); ++i) {
            OwnedDeviceEntry item(new DeviceListItem);
            item->driveLetter = letters[i] == '.' ? 0 : letters[i];
            item->entryNumber = static_cast<uint32_t>(i);
            list.push_back(std::move(item));
        }
        CCollectAllBasicPartitionandDynamicVolume().sort(list);
        std::string got;
        std::vector<uint32_t> letterlessOrder;
        for (const DeviceListItem* item : list) {
            got += item->driveLetter != 0 ? item->driveLetter : '.';
            if (item->driveLetter == 0) letterlessOrder.push_back(item->entryNumber);
        }
        EXPECT_EQ(got, expected) << letters;
        EXPECT_TRUE(std::is_sorted(letterlessOrder.begin(), letterlessOrder.end())) << letters;
    }
}
