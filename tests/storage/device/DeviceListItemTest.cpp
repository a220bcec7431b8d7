// The 1277-byte device-list record: every field at its offset, pointer slots as tokens, texts terminated.
#include <cstring>
#include <gtest/gtest.h>

#include "platform/ByteReader.h"
#include "storage/device/CImageFileDevice.h"
#include "storage/device/DeviceListItem.h"

// The kind is left at its default, which encodes as 0 and selects the volume layout. After the
// offset checks the record is decoded and encoded again, to show what survives a round trip.
TEST(DeviceListItem, VolumeEntryFieldsAtTheirOffsets) {
    CImageFileDevice device(nullptr);
    DeviceListItem item;
    item.device = &device;
    item.dynamic = 1;
    item.fileSystemType = 3;
    item.driveLetter = 'E';
    std::strcpy(item.label, "DATA");
    item.floppy = 0;
    item.usb = 1;
    auto* disk = reinterpret_cast<CDiskDevice*>(&device);
    item.extents[0] = {2048, 1000000, disk};
    item.extents[1] = {63, 500, disk};
    item.extents[3] = {9, 9, disk};  // behind the first empty slot: not part of the table
    std::strcpy(item.description, "Acme  Stick  USB Device");

    const DeviceListItemBytes bytes = EncodeDeviceListItem(item);
    static_assert(sizeof(bytes) == 1277);
    velta::ByteReader r(bytes.data(), bytes.size());
    EXPECT_EQ(r.le32(0), 0u);
    EXPECT_NE(r.le32(4), 0u);
    EXPECT_EQ(r.le32(8), 1u);
    EXPECT_EQ(r.le32(12), 3u);
    EXPECT_EQ(r.u8(16), 'E');
    EXPECT_EQ(r.text(17, 100), "DATA");
    EXPECT_EQ(r.le32(117), 0u);
    EXPECT_EQ(r.le32(121), 1u);
    // The extent table starts at 125 with 20 bytes a slot: start sector, sector count and a 4-byte
    // disk token. Slot n is at 125 + 20n, so the token of slot 2 is at 165 + 16 = 181, and 32
    // slots end at 765, where the description begins.
    EXPECT_EQ(r.le64(125), 2048u);
    EXPECT_EQ(r.le64(133), 1000000u);
    EXPECT_NE(r.le32(141), 0u);
    EXPECT_EQ(r.le64(145), 63u);
    EXPECT_EQ(r.le32(181), 0u);  // third slot: the end of the table
    EXPECT_EQ(r.le64(185), 0u);  // nothing stored behind it
    EXPECT_EQ(r.text(765, 512), "Acme  Stick  USB Device");

    const DeviceListItem back = DecodeDeviceListItem(bytes.data(), bytes.size());
    EXPECT_EQ(back.device, nullptr);
    EXPECT_EQ(CountMemberExtents(back), 2u);
    EXPECT_EQ(back.extents[1].startSector, 63u);
    EXPECT_EQ(back.driveLetter, 'E');
    EXPECT_STREQ(back.label, "DATA");
    DeviceListItemBytes again = EncodeDeviceListItem(back);
    EXPECT_EQ(again[4], 0);  // the decoded entry has no device of its own
    // One patched byte is enough to make the records equal, so the disk tokens of the extents must
    // encode the same from the decoded placeholder as from a real pointer.
    again[4] = bytes[4];
    EXPECT_EQ(again, bytes);
}

// Kind 1 gives the bytes from 8 on another meaning, so an offset of the volume layout must not be
// used here.
TEST(DeviceListItem, ImageEntryLayout) {
    DeviceListItem item;
    item.kind = kDeviceEntryImage;
    item.entryNumber = 4;
    std::strcpy(item.caption, "card.edi");
    // Too large for 32 bits, so a count cut to its low half would fail.
    item.sectorCount = 123456789012ull;
    std::strcpy(item.imagePath, "/images/card.edi");
    item.guessedFileSystemType = 2;
    const DeviceListItemBytes bytes = EncodeDeviceListItem(item);
    velta::ByteReader r(bytes.data(), bytes.size());
    EXPECT_EQ(r.le32(0), 1u);
    EXPECT_EQ(r.le32(4), 0u);
    EXPECT_EQ(r.le32(8), 4u);
    EXPECT_EQ(r.text(12, 260), "card.edi");
    EXPECT_EQ(r.le64(272), 123456789012ull);
    EXPECT_EQ(r.text(280, 260), "/images/card.edi");
    EXPECT_EQ(r.le32(540), 2u);
    for (size_t i = 544; i < 1277; ++i) ASSERT_EQ(bytes[i], 0) << i;
    const DeviceListItem back = DecodeDeviceListItem(bytes.data(), bytes.size());
    EXPECT_EQ(back.sectorCount, 123456789012ull);
    EXPECT_STREQ(back.imagePath, "/images/card.edi");
}

TEST(DeviceListItem, DecodingTerminatesTextsAndIgnoresStoredPointers) {
    DeviceListItemBytes bytes;
    bytes.fill('Z');
    // Kind 0 selects the volume layout; everything else stays non-zero, so no text has a
    // terminator and no extent slot is empty.
    bytes[0] = bytes[1] = bytes[2] = bytes[3] = 0;
    const DeviceListItem item = DecodeDeviceListItem(bytes.data(), bytes.size());
    EXPECT_EQ(item.device, nullptr);
    EXPECT_EQ(std::strlen(item.label), 99u);
    EXPECT_EQ(std::strlen(item.description), 511u);
    // With no empty slot to end the table, the count must stop at its 32 slots.
    EXPECT_EQ(CountMemberExtents(item), 32u);
    EXPECT_EQ(item.extents[0].disk, StoredDiskPlaceholder());
    // 100 bytes end inside the label, before the table at 125. The buffer still holds 'Z' there,
    // so a decoder that ignored the size would count 32 extents.
    const DeviceListItem shortRecord = DecodeDeviceListItem(bytes.data(), 100);
    EXPECT_EQ(CountMemberExtents(shortRecord), 0u);
}
