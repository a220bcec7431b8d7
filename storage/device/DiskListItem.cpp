// The two 548-byte layouts of a disk-list entry, by kind.
#include "DiskListItem.h"

#include <cstring>
#include <string>

#include "RecordTextFields.h"
#include "platform/ByteReader.h"

namespace {

// Packs a disk-list entry into 548 bytes and back, with one of two layouts behind a shared head of
// kind, device slot and track count. The kind decides how the bytes from offset 12 on are read, so
// it is decoded before anything there. Fields of the other kind are not stored and come back with
// their defaults.
constexpr uint32_t kPointerToken = 1;

constexpr size_t kOffKind = 0;
constexpr size_t kOffDevice = 4;
constexpr size_t kOffTracks = 8;

// Kind 0.
constexpr size_t kOffUsb = 12;
constexpr size_t kOffDisk = 16;
constexpr size_t kOffDescription = 20;
// 20 + 528 = 548, so the description fills a disk record to its end.
static_assert(kOffDescription + kDiskListDescriptionSize == kDiskListItemSize);

// Kind 1.
constexpr size_t kOffEntryNumber = 12;
constexpr size_t kOffCaption = 16;
constexpr size_t kOffSectorCount = 276;
constexpr size_t kOffImagePath = 284;
// Four bytes that are neither written nor read; they stay zero from the array's initialisation and
// bring an image record to the common length.
constexpr size_t kOffImageTail = 544;
static_assert(kOffCaption + kDiskListCaptionSize == kOffSectorCount);
static_assert(kOffImagePath + kDiskListPathSize == kOffImageTail);
static_assert(kOffImageTail + 4 == kDiskListItemSize);

// Only whether a pointer was set is kept, so no address reaches the record and equal entries
// encode alike from run to run.
uint32_t Token(const void* pointer) { return pointer != nullptr ? kPointerToken : 0; }

}  // namespace

DiskListItemBytes EncodeDiskListItem(const DiskListItem& item) {
    DiskListItemBytes bytes{};
    velta::ByteWriter w(bytes.data(), bytes.size());
    w.le32(kOffKind, item.kind);
    w.le32(kOffDevice, Token(item.device));
    w.le32(kOffTracks, item.tracksPerCylinder);
    // Any kind other than 1, even an unknown one, takes the disk layout, here and in the decoder
    // alike; a new kind needs its branch in both.
    if (item.kind == kDiskEntryImage) {
        w.le32(kOffEntryNumber, item.entryNumber);
        WriteTextField(w, kOffCaption, item.caption, kDiskListCaptionSize);
        w.le64(kOffSectorCount, item.sectorCount);
        WriteTextField(w, kOffImagePath, item.imagePath, kDiskListPathSize);
        return bytes;
    }
    w.le32(kOffUsb, item.usb);
    w.le32(kOffDisk, Token(item.disk));
    WriteTextField(w, kOffDescription, item.description, kDiskListDescriptionSize);
    return bytes;
}

DiskListItem DecodeDiskListItem(const uint8_t* bytes, size_t size) {
    DiskListItem item;
    if (bytes == nullptr || size < kDiskListItemSize) return item;
    velta::ByteReader r(bytes, kDiskListItemSize);
    // The device slot is skipped and stays null, so encoding a decoded entry again writes 0 where
    // the first record may have held the token.
    item.kind = r.le32(kOffKind);
    item.tracksPerCylinder = r.le32(kOffTracks);
    if (item.kind == kDiskEntryImage) {
        item.entryNumber = r.le32(kOffEntryNumber);
        ReadTextField(r, kOffCaption, item.caption, kDiskListCaptionSize);
        item.sectorCount = r.le64(kOffSectorCount);
        ReadTextField(r, kOffImagePath, item.imagePath, kDiskListPathSize);
        return item;
    }
    item.usb = r.le32(kOffUsb);
    ReadTextField(r, kOffDescription, item.description, kDiskListDescriptionSize);
    return item;
}
