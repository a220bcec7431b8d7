// The physical disks of the machine, and lookups over a collected device list.
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "storage/device/CDiskDevice.h"
#include "storage/device/DeviceListItem.h"
#include "storage/util/ListHelpers.h"

// The disks, owned by the list.
using DiskList = OwningList<CDiskDevice>;

constexpr int kMaxCollectedDisks = 32;
constexpr size_t kDiskDescriptionSize = 50;

// Appends the disks that open and are at most 50 TiB, in disk-number order; logs a table of them.
void CollectPhysicalDisks(DiskList& disks);

// "vendor  product  bus" or "product  bus", cut to 49 characters.
void DescribeDisk(CDiskDevice* disk, char* out, size_t outSize);

DeviceListItem* FindVolumeByDriveLetter(const DeviceEntryList& volumes, char letter);

// True when an extent of a and one of b lie on the same disk number and overlap.
bool VolumesOverlap(const DeviceListItem& a, const DeviceListItem& b);
