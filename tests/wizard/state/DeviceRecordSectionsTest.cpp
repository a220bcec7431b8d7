// The device-record sections of a scan state over a disk image presented as a disk: what they hold, and which
// present device a stored record finds again after the disk, its letter or its image changed.
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <string>

#include "engine/MemoryStream.h"
#include "platform/DiskBackend.h"
#include "storage/device/CImageFileDevice.h"
#include "storage/enumeration/CCollectAllBasicPartitionandDynamicVolume.h"
#include "storage/image/CImageFileDeviceWithDecompress.h"
#include "storage/image/ImageTestSupport.h"
#include "storage/util/ListHelpers.h"
#include "support/MemoryDevice.h"
#include "support/TestSupport.h"
#include "wizard/state/DeviceMatching.h"
#include "wizard/state/DeviceRecordSections.h"

using namespace velta::test;

namespace {

// Present appends this to the image path after a comma. Presenting the image again with the same
// string gives the same disk identity.
constexpr char kIdentity[] = "bus=7,vendor=Acme,product=Stick,serial=SN1";

// A 16 MiB disk with one FAT volume at sector 2048, presented through VELTA_DISK_IMAGES with a made-up identity.
class PresentedDisk : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(ToolsInstalled({"sfdisk", "mkfs.fat", "dd"}));
        dir = ScratchDir("device-records");
        image = dir + "/disk.img";
        // The partition has 16384 sectors, which is the 8192 KiB given to mkfs.fat. Fixed label
        // and volume ids and --invariant keep the image the same from run to run. The volume ends
        // before sector 18432, so tests can append a second partition at 20480 within the 32768
        // sectors.
        ASSERT_EQ(Shell("truncate -s 16M disk.img && printf 'label: dos\\nlabel-id: 0x0badcafe\\nstart=2048, size=16384, type=6\\n'"
                        " | sfdisk -q disk.img && mkfs.fat --invariant -i 12345678 -n DEVREC --offset 2048 disk.img 8192"),
                  0);
        Present(kIdentity);
    }
    // Volumes go before disks because their extents point to disk objects. Clearing the variable
    // and the backend keeps this image out of tests that run later in the same process.
    void TearDown() override {
        volumes.clear();
        disks.clear();
        ::unsetenv("VELTA_DISK_IMAGES");
        velta::SetDiskBackend(nullptr);
    }

    // Runs in the scratch directory, so commands can name disk.img without a path. The parentheses
    // make the redirection cover a whole pipeline or && chain.
    int Shell(const std::string& command) { return RunShell("cd " + dir + " && (" + command + ") >/dev/null 2>&1"); }

    // The disk list and device list of the program as they are now.
    void Present(const std::string& identity) {
        // Frees the entries of the previous call, so pointers taken from disks or volumes before
        // it must be fetched again. The order matters: the variable is set before the backend is
        // reset, and the disks are collected before the volumes, which are built from them.
        volumes.clear();
        disks.clear();
        ::setenv("VELTA_DISK_IMAGES", (image + "," + identity).c_str(), 1);
        velta::SetDiskBackend(nullptr);
        CollectPhysicalDisks(disks);
        CCollectAllBasicPartitionandDynamicVolume().CollectAllBasicPartitionandDynamicVolume(volumes, disks);
    }

    std::string dir, image;
    // Declared before volumes, so it is destroyed after them, in keeping with the order used when
    // clearing.
    DiskList disks;
    DeviceList volumes;
};

}  // namespace

TEST_F(PresentedDisk, DescriptorIsTheIdentityAndTheBootSectorWithoutItsTable) {
    ASSERT_EQ(disks.size(), 1u);
    const DeviceDescriptorBytes first = BuildDeviceDescriptor(disks[0]);
    EXPECT_EQ(BuildDeviceDescriptor(disks[0]), first);  // the same bytes every time it is asked
    const DeviceDescriptor d = DecodeDeviceDescriptor(first.data(), first.size());
    EXPECT_EQ(d.info.busType, 7u);
    EXPECT_STREQ(d.info.vendor, "Acme");
    EXPECT_STREQ(d.info.product, "Stick");
    EXPECT_STREQ(d.info.serialNumber, "SN1");
    EXPECT_STREQ(d.info.busName, "USB Device");
    EXPECT_EQ(first[1304 + 510], 0x55);
    EXPECT_EQ(first[1304 + 511], 0xAA);
    // Record offsets 1750 to 1813 are sector offsets 446 to 509, the partition table. It has an
    // entry on this disk, so the zeros come from building the descriptor.
    EXPECT_EQ(std::string(first.begin() + 1750, first.begin() + 1814), std::string(64, '\0'));
    // No disk gives an all-zero record of full size rather than a failure.
    EXPECT_EQ(BuildDeviceDescriptor(nullptr), DeviceDescriptorBytes{});

    // A second partition changes only the table: the disk is the same disk.
    ASSERT_EQ(Shell("echo 'start=20480, size=4096, type=83' | sfdisk -q --append disk.img"), 0);
    EXPECT_EQ(BuildDeviceDescriptor(disks[0]), first);
    // Boot code is not part of the table.
    ASSERT_EQ(Shell("printf '\\372' | dd of=disk.img bs=1 seek=0 conv=notrunc"), 0);
    // Octal 372 writes 0xFA over the first byte, and conv=notrunc keeps the rest of the image. The
    // disk was not presented again in between, so the difference also shows that the boot sector
    // is read anew for each descriptor.
    EXPECT_NE(BuildDeviceDescriptor(disks[0]), first);
}

TEST_F(PresentedDisk, VolumeSectionHoldsTheRecordAndOneDescriptorPerMember) {
    ASSERT_EQ(volumes.size(), 1u);
    MemoryStream s;
    SaveVolumeSection(*volumes[0], &s);
    // One record plus one descriptor, as the volume lies on a single disk: 3093 bytes. The record
    // comes first and the descriptor starts at 1277.
    ASSERT_EQ(s.data.size(), 1277u + 1816u);
    const DeviceListItemBytes record = EncodeDeviceListItem(*volumes[0]);
    EXPECT_EQ(s.data.substr(0, 1277), std::string(record.begin(), record.end()));
    const DeviceDescriptorBytes descriptor = BuildDeviceDescriptor(disks[0]);
    EXPECT_EQ(s.data.substr(1277), std::string(descriptor.begin(), descriptor.end()));
}

namespace {

struct RestoreCase {
    const char* name;
    // What happens between the save and the restore: to the disk (a shell command), or to the stored bytes.
    const char* shell;
    // May be nullptr, which makes an empty function that the test skips.
    std::function<void(std::string&)> editStored;
    // Whether the restore is expected to return the present volume; otherwise it must return null.
    bool found;
};

// PresentedDisk already derives from Test, so the parameter comes from WithParamInterface.
// TestWithParam would add a second Test base.
class RestoreVolume : public PresentedDisk, public ::testing::WithParamInterface<RestoreCase> {};

}  // namespace

// The order is save, change the disk, change the stored bytes, present the disk again, load.
// Presenting again replaces the volume objects, so a match has to come from the stored contents
// and not from an old pointer.
TEST_P(RestoreVolume, FindsTheSameVolumeOnlyWhenLayoutAndDisksAgree) {
    const RestoreCase& c = GetParam();
    ASSERT_EQ(volumes.size(), 1u);
    MemoryStream s;
    SaveVolumeSection(*volumes[0], &s);
    if (c.shell != nullptr) {
        ASSERT_EQ(Shell(c.shell), 0);
    }
    if (c.editStored) c.editStored(s.data);
    Present(kIdentity);
    DeviceList images;
    DeviceListItem* found = LoadVolumeSection(&s, volumes, images);
    EXPECT_EQ(found, c.found ? volumes[0] : nullptr);
    EXPECT_TRUE(images.empty());
    // The section is read to its end even when nothing matches, so whatever follows it in a stream
    // starts at the right place.
    EXPECT_EQ(s.position, s.data.size());
}

// The edits use the volume record's offsets: 16 is the drive letter, 12 the file system type and
// 125 the low byte of the first extent's start, where 2048 (00 08) becomes 2049 (01 08). The new
// partition table is still a match because descriptors leave the table out, while changed boot
// code alters the descriptor and is not.
INSTANTIATE_TEST_SUITE_P(
    Changes, RestoreVolume,
    ::testing::Values(RestoreCase{"unchanged", nullptr, nullptr, true},
                      RestoreCase{"newPartitionTable", "echo 'start=20480, size=4096, type=83' | sfdisk -q --append disk.img",
                                  nullptr, true},
                      RestoreCase{"letterChanged", nullptr, [](std::string& b) { b[16] = static_cast<char>(b[16] + 1); }, false},
                      RestoreCase{"otherStartSector", nullptr, [](std::string& b) { b[125] = 1; }, false},
                      RestoreCase{"otherFileSystem", nullptr, [](std::string& b) { b[12] = static_cast<char>(b[12] ^ 1); }, false},
                      RestoreCase{"bootCodeChanged", "printf '\\372' | dd of=disk.img bs=1 seek=0 conv=notrunc", nullptr, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PresentedDisk, ADiskOnAnotherBusOrWithAnotherSerialIsNotTheSameDisk) {
    ASSERT_EQ(disks.size(), 1u);
    DiskListItem entry;
    entry.device = disks[0];
    entry.disk = disks[0];
    entry.usb = 1;
    entry.tracksPerCylinder = disks[0]->GetTracksPerCylinder();
    MemoryStream s;
    SaveDeviceSection(entry, &s);
    ASSERT_EQ(s.data.size(), 548u + 1816u);
    // The image is the same in the three cases, so the identity part of the descriptor decides.
    // The first case shows that presenting the disk again does not by itself prevent a match.
    const struct {
        const char* identity;
        bool found;
    } cases[] = {{kIdentity, true}, {"bus=3,vendor=Acme,product=Stick,serial=SN1", false}, {"bus=7,vendor=Acme,product=Stick,serial=SN2", false}};
    for (const auto& c : cases) {
        Present(c.identity);
        DiskListItem present = entry;
        // Present has freed the disk that entry points to, so both pointers of the copy must be
        // set to the new object before the list is searched.
        present.device = present.disk = disks[0];
        DiskEntryList list = {&present};
        DiskImageEntryList images;
        // The previous load left the stream at its end, so the same section is rewound for the
        // next identity.
        s.position = 0;
        EXPECT_EQ(LoadDeviceSection(&s, list, images), c.found ? &present : nullptr) << c.identity;
        EXPECT_TRUE(images.empty());
    }
}

TEST(VolumeRecords, AFullExtentTableStoresNoDescriptorsAndStillNeedsTheSameExtents) {
    CDiskDevice disk(-1);  // never read: a full table carries no descriptors to compare
    DeviceListItem stored, sameLetterOtherExtents, same;
    stored.driveLetter = sameLetterOtherExtents.driveLetter = same.driveLetter = 'K';
    stored.dynamic = sameLetterOtherExtents.dynamic = same.dynamic = 1;
    // Extents start at 0, 1000, 2000 and so on. The decoy has the same letter, flag and lengths,
    // but its starts are one sector later.
    for (size_t i = 0; i < kDeviceListMaxExtents; ++i) {
        stored.extents[i] = same.extents[i] = {1000 * i, 100, &disk};
        sameLetterOtherExtents.extents[i] = {1000 * i + 1, 100, &disk};
    }
    EXPECT_EQ(CountStoredMembers(stored), 0u);
    MemoryStream s;
    SaveVolumeSection(stored, &s);
    EXPECT_EQ(s.data.size(), 1277u);
    // The decoy comes first, so a search that stopped at the letter would return the wrong entry.
    DeviceEntryList volumes = {&sameLetterOtherExtents, &same};
    DeviceList images;
    EXPECT_EQ(LoadVolumeSection(&s, volumes, images), &same);
}

TEST(VolumeRecords, ASectionShorterThanItsRecordsFailsTheRestore) {
    CDiskDevice disk(-1);
    DeviceListItem stored;
    stored.extents[0] = {2048, 100, &disk};
    MemoryStream s;
    SaveVolumeSection(stored, &s);
    // 100 ends inside the 1277-byte record. 2277 leaves the record whole but holds 1000 of the
    // 1816 descriptor bytes that its one extent calls for. The candidate list is empty, so the
    // exception does not depend on having something to compare.
    for (const size_t cut : {size_t{100}, size_t{1277 + 1000}}) {
        MemoryStream shortened(s.data.substr(0, cut));
        DeviceEntryList volumes;
        DeviceList images;
        try {
            LoadVolumeSection(&shortened, volumes, images);
            ADD_FAILURE() << "no exception at " << cut;
        } catch (const IRSException& e) {
            EXPECT_EQ(e.GetErrorCode(), kRdfErrorShortData);
        }
    }
}

namespace {

// Two compressed images, "card.edi" and "Card.edi", the second listed as an image entry already.
class ImageEntries : public ::testing::Test {
protected:
    // The two names differ in case alone, so the fixture needs a case-sensitive file system;
    // elsewhere the second image would replace the first. The listed entries get a kind and a path
    // but no open device.
    void SetUp() override {
        dir = ScratchDir("image-entries");
        MemoryDevice source = MemoryDevice::Stamped(300);
        ASSERT_TRUE(WriteImage(source, dir + "/card.edi", ImageOptions{}));
        ASSERT_TRUE(WriteImage(source, dir + "/Card.edi", ImageOptions{}));
        listed.kind = kDeviceEntryImage;
        std::snprintf(listed.imagePath, sizeof listed.imagePath, "%s/Card.edi", dir.c_str());
        listedDisk.kind = kDiskEntryImage;
        std::snprintf(listedDisk.imagePath, sizeof listedDisk.imagePath, "%s/Card.edi", dir.c_str());
    }
    // The list's first entry, made empty.
    template <typename Entry, typename List>
    static Entry& First(List& list) {
        // The list owns the entry, which has its own allocation. The returned reference therefore
        // stays valid when a load adds more entries to the list.
        list.push_back(typename List::Owned(new Entry));
        return *list.back();
    }

    std::string dir;
    DeviceList images;
    DiskImageEntryList diskImages;
    // Members are initialised in declaration order, so images and diskImages must stay above these
    // references. The entries exist before SetUp fills them in.
    DeviceListItem& listed = First<DeviceListItem>(images);
    DiskListItem& listedDisk = First<DiskListItem>(diskImages);
};

}  // namespace

TEST_F(ImageEntries, TheListedPathInItsExactCaseIsFound) {
    DeviceListItem stored = listed;
    // Differs from the listed entry's number, so the match cannot depend on it.
    stored.entryNumber = 9;
    MemoryStream s;
    SaveVolumeSection(stored, &s);
    // An image record is stored without disk descriptors.
    EXPECT_EQ(s.data.size(), 1277u);
    DeviceEntryList volumes;
    EXPECT_EQ(LoadVolumeSection(&s, volumes, images), &listed);
    EXPECT_EQ(images.size(), 1u);
}

TEST_F(ImageEntries, APathInAnotherCaseIsReopenedAndAdded) {
    DeviceListItem stored;
    stored.kind = kDeviceEntryImage;
    stored.entryNumber = 3;
    std::strcpy(stored.caption, "card.edi");
    std::snprintf(stored.imagePath, sizeof stored.imagePath, "%s/card.edi", dir.c_str());
    MemoryStream s;
    SaveVolumeSection(stored, &s);
    DeviceEntryList volumes;
    // The listed Card.edi does not count as a match for card.edi, so the load opens the stored
    // path and appends a new entry to images. Caption and entry number are carried over from the
    // record.
    DeviceListItem* found = LoadVolumeSection(&s, volumes, images);
    ASSERT_NE(found, nullptr);
    ASSERT_EQ(images.size(), 2u);
    EXPECT_EQ(images[1], found);
    EXPECT_STREQ(found->imagePath, stored.imagePath);
    EXPECT_STREQ(found->caption, "card.edi");
    EXPECT_EQ(found->entryNumber, 3u);
    ASSERT_NE(found->device, nullptr);
    EXPECT_GE(found->device->GetTotalSectors(), 300u);

    // The disk-list record finds its image the same way, by the path at its own offset.
    DiskListItem storedDisk;
    storedDisk.kind = kDiskEntryImage;
    // This path is at offset 284 of its record, against 280 in the device list record.
    std::snprintf(storedDisk.imagePath, sizeof storedDisk.imagePath, "%s/card.edi", dir.c_str());
    MemoryStream d;
    SaveDeviceSection(storedDisk, &d);
    EXPECT_EQ(d.data.size(), 548u);
    DiskEntryList disks;
    DiskListItem* foundDisk = LoadDeviceSection(&d, disks, diskImages);
    ASSERT_NE(foundDisk, nullptr);
    EXPECT_EQ(diskImages.size(), 2u);
    EXPECT_NE(foundDisk->device, nullptr);
}

TEST_F(ImageEntries, AnImageWithAMissingSliceOrNoImageIsNotReopened) {
    // Leaves card.edi in place without its data. The loop then tries that image, a name that never
    // existed, and the removed slice itself.
    std::filesystem::remove(dir + "/card.part0.edf");
    for (const char* name : {"/card.edi", "/gone.edi", "/card.part0.edf"}) {
        DeviceListItem stored;
        stored.kind = kDeviceEntryImage;
        std::snprintf(stored.imagePath, sizeof stored.imagePath, "%s%s", dir.c_str(), name);
        MemoryStream s;
        SaveVolumeSection(stored, &s);
        DeviceEntryList volumes;
        EXPECT_EQ(LoadVolumeSection(&s, volumes, images), nullptr) << name;
        EXPECT_EQ(images.size(), 1u);

        DiskListItem storedDisk;
        storedDisk.kind = kDiskEntryImage;
        // Both path fields have 260 bytes, so the whole field is copied, terminator included.
        std::memcpy(storedDisk.imagePath, stored.imagePath, sizeof storedDisk.imagePath);
        MemoryStream d;
        SaveDeviceSection(storedDisk, &d);
        DiskEntryList disks;
        EXPECT_EQ(LoadDeviceSection(&d, disks, diskImages), nullptr) << name;
        // A failed reopen must not leave a half-made entry behind; the list still holds just the
        // one from the fixture.
        EXPECT_EQ(diskImages.size(), 1u);
    }
}

// A raw image file scanned at once: its record names the file, and a restore that accepts raw images reopens the
// file beside the listed images while it holds the same number of sectors.
TEST_F(ImageEntries, ARawImageRecordReopensItsFileOfTheSameSize) {
    const std::string raw = dir + "/whole disk.img";
    velta::test::WriteFileBytes(raw, std::string(64 * 512, '\x5A'));
    CImageFileDevice opened(raw.c_str());
    ASSERT_TRUE(opened.Open());
    // The caption is the file name without its directory, and the sector count comes from the open
    // device: 64 * 512 bytes give 64.
    const DeviceListItem record = RawImageEntry(raw, &opened);
    EXPECT_EQ(record.kind, kDeviceEntryImage);
    EXPECT_STREQ(record.caption, "whole disk.img");
    EXPECT_STREQ(record.imagePath, raw.c_str());
    EXPECT_EQ(record.sectorCount, 64u);
    EXPECT_EQ(record.guessedFileSystemType, 0u);
    // The path field holds at most 259 characters. A longer path leaves it empty, since a
    // shortened one would name a different file.
    EXPECT_EQ(RawImageEntry(dir + "/" + std::string(300, 'x'), &opened).imagePath[0], 0) << "a path that does not fit";

    // Saves the record to a fresh stream on each call, so calls differ just in the list given for
    // raw images and in the state of the file.
    auto load = [&](DeviceList* rawImages) {
        MemoryStream s;
        SaveVolumeSection(record, &s);
        EXPECT_EQ(s.data.size(), 1277u) << "the image record alone";
        DeviceEntryList volumes;
        return LoadVolumeSection(&s, volumes, images, rawImages);
    };
    EXPECT_EQ(load(nullptr), nullptr) << "only compressed images without a place for raw ones";
    DeviceList rawImages;
    DeviceListItem* found = load(&rawImages);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(images.size(), 1u) << "not among the listed images";
    ASSERT_EQ(rawImages.Items(), DeviceEntryList{found});
    ASSERT_NE(found->device, nullptr);
    // The restore opens the file for itself and does not borrow the device the record was made
    // from.
    EXPECT_NE(found->device, &opened);
    uint8_t sector[512] = {};
    // Sector 63 is the last of the 64. The buffer starts as zeros, so 0x5A in its last byte shows
    // that the whole sector was read.
    ASSERT_TRUE(found->device->ReadSectors(sector, 63, 1));
    EXPECT_EQ(sector[511], 0x5A);
    EXPECT_EQ(load(&rawImages), found) << "an open one is found by its path";

    // One sector more than the record's 64. The following loads use a new list, because rawImages
    // still holds the open entry for this path and would satisfy the search.
    velta::test::WriteFileBytes(raw, std::string(65 * 512, '\x5A'));
    DeviceList other;
    EXPECT_EQ(load(&other), nullptr) << "a file of another size is another image";
    std::filesystem::remove(raw);
    EXPECT_EQ(load(&other), nullptr) << "a missing file";
    // Neither failed attempt, wrong size or missing file, may add an entry.
    EXPECT_TRUE(other.empty());
}
