// Golden bytes of the three stored device records (1277, 548 and 1816 bytes): every field at its offset, pointer
// slots as tokens that never come back as pointers, texts terminated on the way back.
#include <array>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "storage/device/CImageFileDevice.h"
#include "storage/device/DeviceDescriptor.h"
#include "storage/device/DeviceListItem.h"
#include "storage/device/DiskListItem.h"

namespace {

// Bytes at one offset, as hex ("0008 0000" reads as 00 08 00 00; blanks are for the eye).
struct Run {
    // Counted in bytes from the start of the record, not in hex digits.
    size_t offset;
    std::string hex;
};

// The record the runs describe: the listed bytes, zero everywhere else.
template <size_t N>
std::array<uint8_t, N> Golden(const std::vector<Run>& runs) {
    // Value-initialised, so a byte that no run lists is expected to be zero. A field written to
    // the wrong place therefore fails twice: at its own offset and where it landed.
    std::array<uint8_t, N> bytes{};
    for (const Run& run : runs) {
        std::string digits;
        for (char c : run.hex) {
            if (c != ' ') digits += c;
        }
        // Two digits make one byte: "0008" at offset 125 puts 00 at 125 and 08 at 126. The
        // condition drops an unpaired last digit, and at() throws if a run goes past the end of
        // the record.
        for (size_t i = 0; i + 1 < digits.size(); i += 2) bytes.at(run.offset + i / 2) = static_cast<uint8_t>(std::stoul(digits.substr(i, 2), nullptr, 16));
    }
    return bytes;
}

// Gives the text's bytes as lower-case hex with the terminator appended, so "DATA" becomes
// 4441544100. The loop variable is unsigned so that bytes from 0x80 up still index the digit table
// within 0 to 15.
std::string TextHex(const std::string& text) {
    static const char* kDigits = "0123456789abcdef";
    std::string hex;
    for (unsigned char c : text) {
        hex += kDigits[c >> 4];
        hex += kDigits[c & 15];
    }
    return hex + "00";
}

// The index returned is the record offset, so a failure can be looked up directly among the runs
// of the expected record.
template <size_t N>
std::string FirstDifference(const std::array<uint8_t, N>& got, const std::array<uint8_t, N>& want) {
    for (size_t i = 0; i < N; ++i) {
        if (got[i] != want[i]) return "first difference at offset " + std::to_string(i);
    }
    return "equal";
}

CImageFileDevice g_device(nullptr);  // only its address is taken: it stands for a live device

}  // namespace

// Kind and device keep their defaults and are expected as zero at offsets 0 and 4. Numbers are
// little-endian: 1000000 is 0xF4240 and is stored as 40 42 0f.
TEST(DeviceListItemBytes, VolumeEntry) {
    DeviceListItem item;
    item.dynamic = 1;
    item.fileSystemType = 3;
    item.driveLetter = 'E';
    std::strcpy(item.label, "DATA");
    item.usb = 1;
    item.extents[0] = {2048, 1000000, StoredDiskPlaceholder()};
    item.extents[1] = {63, 500, StoredDiskPlaceholder()};
    std::strcpy(item.description, "Acme  Stick  USB Device\nOne  ATA Bus");
    // An extent takes 20 bytes: start (8), length (8) and disk token (4). The second one therefore
    // begins at 125 + 20 = 145, and the description at 765 leaves room for (765 - 125) / 20 = 32
    // extents. Nothing is aligned: the label follows the one-byte drive letter directly.
    const auto want = Golden<kDeviceListItemSize>({
        {8, "01000000"},
        {12, "03000000"},
        {16, "45"},
        {17, TextHex("DATA")},
        {121, "01000000"},
        {125, "0008000000000000 40420f0000000000 01000000"},
        {145, "3f00000000000000 f401000000000000 01000000"},
        {765, TextHex("Acme  Stick  USB Device\nOne  ATA Bus")},
    });
    const DeviceListItemBytes bytes = EncodeDeviceListItem(item);
    EXPECT_EQ(bytes, want) << FirstDifference(bytes, want);
    EXPECT_EQ(DecodeDeviceListItem(bytes.data(), bytes.size()), item);

    // A live device is stored as a token and comes back as no device.
    item.device = &g_device;
    const DeviceListItemBytes live = EncodeDeviceListItem(item);
    // Offset 4 is the low byte of the device slot. An address would mean nothing to a later run,
    // so the slot records just that there was a device.
    EXPECT_EQ(live[4], 1);
    EXPECT_EQ(DecodeDeviceListItem(live.data(), live.size()).device, nullptr);
}

// The same 1277 bytes hold other fields once kind is 1: offset 8 is now the entry number instead
// of the dynamic flag, and offset 12 starts the caption instead of the file system type. Caption
// and path take 260 bytes each (12 to 271, 280 to 539).
TEST(DeviceListItemBytes, ImageEntry) {
    DeviceListItem item;
    item.kind = kDeviceEntryImage;
    item.entryNumber = 4;
    std::strcpy(item.caption, "card.edi");
    item.sectorCount = 123456789012ull;
    std::strcpy(item.imagePath, "/images/card.edi");
    item.guessedFileSystemType = 2;
    const auto want = Golden<kDeviceListItemSize>({
        {0, "01000000"},
        {8, "04000000"},
        {12, TextHex("card.edi")},
        {272, "141a99be1c000000"},
        {280, TextHex("/images/card.edi")},
        {540, "02000000"},
    });
    const DeviceListItemBytes bytes = EncodeDeviceListItem(item);
    EXPECT_EQ(bytes, want) << FirstDifference(bytes, want);
    EXPECT_EQ(DecodeDeviceListItem(bytes.data(), bytes.size()), item);
}

// The description starts at 20, behind the second pointer slot at 16, and runs to the end of the
// 548 bytes.
TEST(DiskListItemBytes, DiskEntry) {
    DiskListItem item;
    item.tracksPerCylinder = 255;
    item.usb = 1;
    std::strcpy(item.description, "Acme  Stick  USB Device");
    const auto want = Golden<kDiskListItemSize>({
        {8, "ff000000"},
        {12, "01000000"},
        {20, TextHex("Acme  Stick  USB Device")},
    });
    const DiskListItemBytes bytes = EncodeDiskListItem(item);
    EXPECT_EQ(bytes, want) << FirstDifference(bytes, want);
    EXPECT_EQ(DecodeDiskListItem(bytes.data(), bytes.size()), item);

    // Both pointer slots of a disk entry (offsets 4 and 16) are tokens, and neither is read back.
    item.device = &g_device;
    // The cast just supplies a non-null address of the right type for the slot.
    item.disk = reinterpret_cast<CDiskDevice*>(&g_device);
    const DiskListItemBytes live = EncodeDiskListItem(item);
    // The explicit length 4 is needed: without it the expected string would end at its first zero
    // byte and hold one character.
    EXPECT_EQ(std::string(live.begin() + 4, live.begin() + 8), std::string("\x01\0\0\0", 4));
    EXPECT_EQ(std::string(live.begin() + 16, live.begin() + 20), std::string("\x01\0\0\0", 4));
    const DiskListItem back = DecodeDiskListItem(live.data(), live.size());
    EXPECT_EQ(back.device, nullptr);
    EXPECT_EQ(back.disk, nullptr);
}

// Unlike in the device list record, tracksPerCylinder stays at offset 8 for images too. Entry
// number, caption, sector count and path therefore each sit four bytes later than there: 12, 16,
// 276 and 284.
TEST(DiskListItemBytes, ImageEntry) {
    DiskListItem item;
    item.kind = kDiskEntryImage;
    item.tracksPerCylinder = 240;
    item.entryNumber = 7;
    std::strcpy(item.caption, "Image File card.edi");
    item.sectorCount = 2048;
    std::strcpy(item.imagePath, "/images/card.edi");
    const auto want = Golden<kDiskListItemSize>({
        {0, "01000000"},
        {8, "f0000000"},
        {12, "07000000"},
        {16, TextHex("Image File card.edi")},
        {276, "0008000000000000"},
        {284, TextHex("/images/card.edi")},
    });
    const DiskListItemBytes bytes = EncodeDiskListItem(item);
    EXPECT_EQ(bytes, want) << FirstDifference(bytes, want);
    EXPECT_EQ(DecodeDiskListItem(bytes.data(), bytes.size()), item);
}

// The identity takes 4 + 5 * 260 = 1304 bytes and the 512-byte sector follows, which gives 1816.
// Sector offset 440 thus lands at 1744, and 510 at 1814.
TEST(DeviceDescriptorBytes, IdentityThenFirstSectorWithoutItsPartitionTable) {
    DeviceDescriptor d;
    d.info.busType = 7;
    std::strcpy(d.info.vendor, "Acme");
    std::strcpy(d.info.product, "Stick");
    std::strcpy(d.info.revision, "1.0");
    std::strcpy(d.info.serialNumber, "SN42");
    std::strcpy(d.info.busName, "USB Device");
    d.firstSector[0] = 0xEB;
    d.firstSector[1] = 0x3C;
    d.firstSector[2] = 0x90;
    const uint8_t signature[4] = {0x78, 0x56, 0x34, 0x12};
    std::memcpy(d.firstSector + 440, signature, 4);
    d.firstSector[510] = 0x55;
    d.firstSector[511] = 0xAA;
    const auto want = Golden<kDeviceDescriptorSize>({
        {0, "07000000"},
        {4, TextHex("Acme")},
        {264, TextHex("Stick")},
        {524, TextHex("1.0")},
        {784, TextHex("SN42")},
        {1044, TextHex("USB Device")},
        {1304, "eb3c90"},
        {1744, "78563412"},
        {1814, "55aa"},
    });
    EXPECT_EQ(EncodeDeviceDescriptor(d), want) << FirstDifference(EncodeDeviceDescriptor(d), want);
    const DeviceDescriptorBytes bytes = EncodeDeviceDescriptor(d);
    EXPECT_EQ(DecodeDeviceDescriptor(bytes.data(), bytes.size()), d);

    // The partition entries (sector offsets 446 to 509, record offsets 1750 to 1813) never reach the record.
    DeviceDescriptor withTable = d;
    // The table was zero in the first comparison, which would pass even if it were stored. Filling
    // it with 0xEE and expecting the same record shows that it is left out.
    std::memset(withTable.firstSector + 446, 0xEE, 64);
    EXPECT_EQ(EncodeDeviceDescriptor(withTable), want);
}

namespace {

struct UnterminatedCase {
    const char* name;
    // Written over the first four bytes of the record, where it selects the layout of the list
    // records. In a descriptor those bytes are the bus type.
    uint32_t kind;
    // Also selects the decoder in Lengths, which relies on the three record sizes being different.
    size_t recordSize;
    // The lengths the record's texts come back with when every text byte was 'Z'.
    std::vector<size_t> lengths;
};

class UnterminatedTexts : public ::testing::TestWithParam<UnterminatedCase> {};

// Decodes by record size, and for list records by kind, then measures the texts of that layout in
// the order the cases list them. Pointer slots are checked here as well, since they too were
// filled with 'Z'.
std::vector<size_t> Lengths(const UnterminatedCase& c, const std::vector<uint8_t>& bytes) {
    if (c.recordSize == kDeviceListItemSize) {
        const DeviceListItem item = DecodeDeviceListItem(bytes.data(), bytes.size());
        EXPECT_EQ(item.device, nullptr);
        // Compared with the stored number rather than with null: the point is that the four bytes
        // 5a5a5a5a are not turned into an address.
        for (const DeviceExtent& e : item.extents) EXPECT_NE(e.disk, reinterpret_cast<CDiskDevice*>(0x5a5a5a5a));
        if (c.kind == kDeviceEntryImage) return {std::strlen(item.caption), std::strlen(item.imagePath)};
        return {std::strlen(item.label), std::strlen(item.description)};
    }
    if (c.recordSize == kDiskListItemSize) {
        const DiskListItem item = DecodeDiskListItem(bytes.data(), bytes.size());
        EXPECT_EQ(item.device, nullptr);
        EXPECT_EQ(item.disk, nullptr);
        if (c.kind == kDiskEntryImage) return {std::strlen(item.caption), std::strlen(item.imagePath)};
        return {std::strlen(item.description)};
    }
    const DeviceDescriptor d = DecodeDeviceDescriptor(bytes.data(), bytes.size());
    return {std::strlen(d.info.vendor), std::strlen(d.info.product), std::strlen(d.info.revision),
            std::strlen(d.info.serialNumber), std::strlen(d.info.busName)};
}

}  // namespace

// A record from a file the user picked may carry no terminator anywhere: each text ends inside its field.
TEST_P(UnterminatedTexts, EndInsideTheirFields) {
    const UnterminatedCase& c = GetParam();
    std::vector<uint8_t> bytes(c.recordSize, 'Z');
    // Without a valid kind, the 'Z' bytes at offset 0 would be read as the kind and neither layout
    // would be chosen on purpose.
    std::memcpy(bytes.data(), &c.kind, 4);
    EXPECT_EQ(Lengths(c, bytes), c.lengths);
}

// A text comes back one byte shorter than its field, because the last byte becomes the terminator:
// the volume description at 765 to 1276 has 512 bytes and gives 511, the disk description at 20 to
// 547 has 528 and gives 527, and the 260-byte fields give 259.
INSTANTIATE_TEST_SUITE_P(Records, UnterminatedTexts,
                         ::testing::Values(UnterminatedCase{"volume", kDeviceEntryVolume, kDeviceListItemSize, {99, 511}},
                                           UnterminatedCase{"image", kDeviceEntryImage, kDeviceListItemSize, {259, 259}},
                                           UnterminatedCase{"disk", kDiskEntryDisk, kDiskListItemSize, {527}},
                                           UnterminatedCase{"diskimage", kDiskEntryImage, kDiskListItemSize, {259, 259}},
                                           UnterminatedCase{"descriptor", 0x5a5a5a5a, kDeviceDescriptorSize, {259, 259, 259, 259, 259}}),
                         [](const auto& info) { return std::string(info.param.name); });

// The buffer has the size of the largest record, so just the length passed in is one byte short.
// Its 'Z' fill would make a partly decoded record differ from a default one.
TEST(DeviceRecords, ShortRecordsDecodeAsEmpty) {
    const std::vector<uint8_t> bytes(kDeviceDescriptorSize, 'Z');
    EXPECT_EQ(DecodeDeviceListItem(bytes.data(), kDeviceListItemSize - 1), DeviceListItem{});
    EXPECT_EQ(DecodeDiskListItem(bytes.data(), kDiskListItemSize - 1), DiskListItem{});
    EXPECT_EQ(DecodeDeviceDescriptor(bytes.data(), kDeviceDescriptorSize - 1), DeviceDescriptor{});
}
