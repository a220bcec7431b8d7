// How a device record read from a scan state is matched to the devices present now.
#pragma once

#include <cstddef>
#include <string>

#include "DeviceRecordSections.h"

class IStorageDevice;

// The record of a raw image file (or a disk named by its path) opened to be scanned at once: an image entry named
// by the file's base name, with the device's sector count and the path, so that a scan state of it can reopen it.
// A path longer than the record's field is left out, since a cut path could name another file.
DeviceListItem RawImageEntry(const std::string& path, IStorageDevice* device);

// The image entry with exactly the stored path; else the stored path reopened as a compressed disk image whose
// index and slices are all there, appended to images as a copy of the stored record. With rawImages, a stored
// image that is neither is looked for there by path, else reopened as a raw image file when the file still holds
// the stored number of sectors, and appended to rawImages. Else null.
DeviceListItem* FindOrOpenImageEntry(DeviceList& images, const DeviceListItem& stored,
                                     DeviceList* rawImages = nullptr);
DiskListItem* FindOrOpenImageEntry(DiskImageEntryList& images, const DiskListItem& stored);

// Reads the stored member descriptors from the section, then the first present volume with the same layout and
// equal member descriptors, or null.
DeviceListItem* FindVolumeEntry(IRSData* reader, const DeviceListItem& stored, const DeviceEntryList& volumes);

// Equal floppy flag, drive letter, file-system type and dynamic flag, the same number of extents and each extent
// with the same first sector and sector count; a whole-disk entry also takes the one-sector-short count older
// states stored for it.
bool SameVolumeLayout(const DeviceListItem& stored, const DeviceListItem& present);

// True when present has count stored members and each member disk's descriptor equals the stored one.
bool MemberDescriptorsEqual(const DeviceListItem& present, const DeviceDescriptorBytes* descriptors, size_t count);

// Reads the stored disk descriptor from the section, then the first present disk whose descriptor equals it, or null.
DiskListItem* FindDiskEntry(IRSData* reader, const DiskEntryList& disks);
