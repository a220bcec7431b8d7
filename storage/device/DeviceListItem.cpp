// The two 1277-byte layouts of a device-list entry, by kind.
#include "DeviceListItem.h"

#include <cstring>
#include <string>

#include "DiskListItem.h"
#include "IStorageDevice.h"
#include "RecordTextFields.h"
#include "platform/ByteReader.h"

namespace {

constexpr uint32_t kPointerToken = 1;

// Kind 0.
constexpr size_t kOffKind = 0;
constexpr size_t kOffDevice = 4;
constexpr size_t kOffDynamic = 8;
constexpr size_t kOffFsType = 12;
constexpr size_t kOffLetter = 16;
constexpr size_t kOffLabel = 17;
constexpr size_t kOffFloppy = 117;
constexpr size_t kOffUsb = 121;
constexpr size_t kOffExtents = 125;
constexpr size_t kExtentSize = 20;
constexpr size_t kOffDescription = 765;
static_assert(kOffExtents + kDeviceListMaxExtents * kExtentSize == kOffDescription);
static_assert(kOffDescription + kDeviceDescriptionSize == kDeviceListItemSize);

// Kind 1.
constexpr size_t kOffEntryNumber = 8;
constexpr size_t kOffCaption = 12;
constexpr size_t kOffSectorCount = 272;
constexpr size_t kOffImagePath = 280;
constexpr size_t kOffGuessedFsType = 540;
static_assert(kOffGuessedFsType + 4 + 733 == kDeviceListItemSize);

uint32_t Token(const void* pointer) { return pointer != nullptr ? kPointerToken : 0; }

}  // namespace

CDiskDevice* StoredDiskPlaceholder() {
    static char placeholder;
    return reinterpret_cast<CDiskDevice*>(&placeholder);
}

size_t CountMemberExtents(const DeviceListItem& item) {
    size_t n = 0;
    while (n < kDeviceListMaxExtents && item.extents[n].disk != nullptr) ++n;
    return n;
}

DeviceListItemBytes EncodeDeviceListItem(const DeviceListItem& item) {
    DeviceListItemBytes bytes{};
    velta::ByteWriter w(bytes.data(), bytes.size());
    w.le32(kOffKind, item.kind);
    w.le32(kOffDevice, Token(item.device));
    if (item.kind == kDeviceEntryImage) {
        w.le32(kOffEntryNumber, item.entryNumber);
        WriteTextField(w, kOffCaption, item.caption, kDeviceCaptionSize);
        w.le64(kOffSectorCount, item.sectorCount);
        WriteTextField(w, kOffImagePath, item.imagePath, kDevicePathSize);
        w.le32(kOffGuessedFsType, item.guessedFileSystemType);
        return bytes;
    }
    w.le32(kOffDynamic, item.dynamic);
    w.le32(kOffFsType, item.fileSystemType);
    w.u8(kOffLetter, static_cast<uint8_t>(item.driveLetter));
    WriteTextField(w, kOffLabel, item.label, kDeviceLabelSize);
    w.le32(kOffFloppy, item.floppy);
    w.le32(kOffUsb, item.usb);
    const size_t members = CountMemberExtents(item);
    for (size_t i = 0; i < members; ++i) {
        const size_t at = kOffExtents + i * kExtentSize;
        w.le64(at, item.extents[i].startSector);
        w.le64(at + 8, item.extents[i].sectorCount);
        w.le32(at + 16, kPointerToken);
    }
    WriteTextField(w, kOffDescription, item.description, kDeviceDescriptionSize);
    return bytes;
}

DeviceListItem DecodeDeviceListItem(const uint8_t* bytes, size_t size) {
    DeviceListItem item;
    if (bytes == nullptr || size < kDeviceListItemSize) return item;
    velta::ByteReader r(bytes, kDeviceListItemSize);
    item.kind = r.le32(kOffKind);
    if (item.kind == kDeviceEntryImage) {
        item.entryNumber = r.le32(kOffEntryNumber);
        ReadTextField(r, kOffCaption, item.caption, kDeviceCaptionSize);
        item.sectorCount = r.le64(kOffSectorCount);
        ReadTextField(r, kOffImagePath, item.imagePath, kDevicePathSize);
        item.guessedFileSystemType = r.le32(kOffGuessedFsType);
        return item;
    }
    item.dynamic = r.le32(kOffDynamic);
    item.fileSystemType = r.le32(kOffFsType);
    item.driveLetter = static_cast<char>(r.u8(kOffLetter));
    ReadTextField(r, kOffLabel, item.label, kDeviceLabelSize);
    item.floppy = r.le32(kOffFloppy);
    item.usb = r.le32(kOffUsb);
    for (size_t i = 0; i < kDeviceListMaxExtents; ++i) {
        const size_t at = kOffExtents + i * kExtentSize;
        if (r.le32(at + 16) == 0) break;
        item.extents[i].startSector = r.le64(at);
        item.extents[i].sectorCount = r.le64(at + 8);
        item.extents[i].disk = StoredDiskPlaceholder();
    }
    ReadTextField(r, kOffDescription, item.description, kDeviceDescriptionSize);
    return item;
}

void DeviceEntryDeleter::operator()(DeviceListItem* item) const {
    delete item->device;
    delete item;
}

void DeviceEntryDeleter::operator()(DiskListItem* item) const {
    delete item->device;
    delete item;
}
