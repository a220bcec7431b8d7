// One entry of the lost-partition disk list (a disk or an image file), stored whole in scan states.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

class IStorageDevice;
class CDiskDevice;

constexpr size_t kDiskListItemSize = 548;
constexpr size_t kDiskListDescriptionSize = 528;
constexpr size_t kDiskListCaptionSize = 260;
constexpr size_t kDiskListPathSize = 260;

enum DiskListItemKind : uint32_t {
    kDiskEntryDisk = 0,
    kDiskEntryImage = 1,
};

struct DiskListItem {
    uint32_t kind = kDiskEntryDisk;
    IStorageDevice* device = nullptr;  // the disk, or the image device
    uint32_t tracksPerCylinder = 0;
    // Kind 0.
    uint32_t usb = 0;
    CDiskDevice* disk = nullptr;  // the disk again, as the disk it is
    char description[kDiskListDescriptionSize] = {};
    // Kind 1.
    uint32_t entryNumber = 0;
    char caption[kDiskListCaptionSize] = {};
    uint64_t sectorCount = 0;
    char imagePath[kDiskListPathSize] = {};

    bool operator==(const DiskListItem&) const = default;
};

using DiskListItemBytes = std::array<uint8_t, kDiskListItemSize>;

// Pointer slots are 4 bytes: 0 where unused, a non-zero token where used.
DiskListItemBytes EncodeDiskListItem(const DiskListItem& item);

// Texts come back terminated and the pointer slots null: a stored slot is never read back as a pointer. A record
// shorter than 548 bytes gives an empty entry.
DiskListItem DecodeDiskListItem(const uint8_t* bytes, size_t size);
