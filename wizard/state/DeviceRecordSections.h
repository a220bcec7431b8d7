// The scan-state sections that hold the chosen device of the complete-recovery and lost-partition modes, and the
// disk descriptors by which a restore finds that device again.
#pragma once

#include <cstddef>
#include <vector>

#include "engine/scanstate/IRSData.h"
#include "storage/device/DeviceDescriptor.h"
#include "storage/device/DeviceListItem.h"
#include "storage/device/DiskListItem.h"

class CDiskDevice;

namespace device_section_tail {
inline constexpr uint8_t kVolume[8] = {0xAE, 0x44, 0x15, 0xB3, 0x21, 0x4E, 0xD9, 0x98};
inline constexpr uint8_t kDisk[8] = {0xBA, 0x9E, 0x91, 0x09, 0x3A, 0x63, 0xB5, 0x17};
}  // namespace device_section_tail

// {94F5F416-4317-4567-AE44-15B3214ED998}: the complete-recovery device record and its member descriptors.
inline constexpr RdfGuid kVolumeRecordSection = RdfGuid::FromParts(0x94F5F416, 0x4317, 0x4567, device_section_tail::kVolume);
// {B072A676-0548-468B-BA9E-91093A63B517}: the lost-partition disk record and its disk's descriptor.
inline constexpr RdfGuid kDiskRecordSection = RdfGuid::FromParts(0xB072A676, 0x0548, 0x468B, device_section_tail::kDisk);

// The disk's identity record and its first sector as read now; a disk that cannot be asked or read leaves its part
// zero, and no disk gives all zeros.
DeviceDescriptorBytes BuildDeviceDescriptor(CDiskDevice* disk);

// The number of member descriptors a volume record carries: its extents before the first without a disk, or 0
// when all 32 are in use.
size_t CountStoredMembers(const DeviceListItem& item);

// Writes one descriptor per member into the open section, in extent order.
void SaveVolumeMembers(const DeviceListItem& item, IRSData* writer);
// The whole complete-recovery section: the 1277-byte record and, for a volume, its member descriptors.
void SaveVolumeSection(const DeviceListItem& item, IRSData* writer);
// The present entry that the stored record names (a volume among volumes, an image among images, which may get a
// reopened one appended; with rawImages also a raw image file, see FindOrOpenImageEntry), or null. A missing or
// short section throws what the stream throws.
DeviceListItem* LoadVolumeSection(IRSData* reader, const DeviceEntryList& volumes, DeviceList& images,
                                  DeviceList* rawImages = nullptr);

// The whole lost-partition section: the 548-byte record and, for a disk, its descriptor.
void SaveDeviceSection(const DiskListItem& item, IRSData* writer);
DiskListItem* LoadDeviceSection(IRSData* reader, const DiskEntryList& disks, DiskImageEntryList& images);
