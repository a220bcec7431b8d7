// One selectable entry of a device list (a volume, floppy drive, whole disk or image file), stored whole in scan states.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "storage/util/ListHelpers.h"

class IStorageDevice;
class CDiskDevice;
struct DiskListItem;

constexpr size_t kDeviceListItemSize = 1277;
constexpr size_t kDeviceListMaxExtents = 32;
constexpr size_t kDeviceLabelSize = 100;
constexpr size_t kDeviceDescriptionSize = 512;
constexpr size_t kDeviceCaptionSize = 260;
constexpr size_t kDevicePathSize = 260;

enum DeviceListItemKind : uint32_t {
    kDeviceEntryVolume = 0,  // a volume, floppy drive or whole disk
    kDeviceEntryImage = 1,
};

struct DeviceExtent {
    uint64_t startSector = 0;
    uint64_t sectorCount = 0;
    CDiskDevice* disk = nullptr;  // the table ends at the first extent without a disk

    bool operator==(const DeviceExtent&) const = default;
};

struct DeviceListItem {
    uint32_t kind = kDeviceEntryVolume;
    IStorageDevice* device = nullptr;
    // Kind 0.
    uint32_t dynamic = 0;
    uint32_t fileSystemType = 0;
    char driveLetter = 0;  // '*' for a whole disk
    char label[kDeviceLabelSize] = {};
    uint32_t floppy = 0;
    uint32_t usb = 0;
    DeviceExtent extents[kDeviceListMaxExtents] = {};
    char description[kDeviceDescriptionSize] = {};
    // Kind 1.
    uint32_t entryNumber = 0;
    char caption[kDeviceCaptionSize] = {};
    uint64_t sectorCount = 0;
    char imagePath[kDevicePathSize] = {};
    uint32_t guessedFileSystemType = 0;

    bool operator==(const DeviceListItem&) const = default;
};

using DeviceListItemBytes = std::array<uint8_t, kDeviceListItemSize>;

// Pointer slots are 4 bytes: 0 where unused, a non-zero token where used; they are never read back as pointers.
DeviceListItemBytes EncodeDeviceListItem(const DeviceListItem& item);

// Texts come back terminated; pointer slots come back null, except that each stored extent keeps a non-null
// placeholder disk so that the extent table's length survives (it must not be dereferenced).
DeviceListItem DecodeDeviceListItem(const uint8_t* bytes, size_t size);

// The number of leading extents that have a disk.
size_t CountMemberExtents(const DeviceListItem& item);

// The placeholder that a decoded extent carries in place of its disk.
CDiskDevice* StoredDiskPlaceholder();

// Deletes an entry with the device it holds (a volume's partition device, an image entry's image device).
struct DeviceEntryDeleter {
    void operator()(DeviceListItem* item) const;
    void operator()(DiskListItem* item) const;
};

// Entries with their devices; the disks they read through stay with the disk list.
using DeviceList = OwningList<DeviceListItem, DeviceEntryDeleter>;
// An entry that owns its device, as an image file the user added does.
using OwnedDeviceEntry = DeviceList::Owned;
// Image entries of the disk list, each with its image device.
using DiskImageEntryList = OwningList<DiskListItem, DeviceEntryDeleter>;
// Entries read where they lie: the list that holds them owns them.
using DeviceEntryList = std::vector<DeviceListItem*>;
using DiskEntryList = std::vector<DiskListItem*>;
