// Keeps a disk image off the entry being imaged: not into the image file it reads, not onto the disk under it.
#pragma once

#include <string>

#include "storage/device/DeviceListItem.h"
#include "storage/device/DiskListItem.h"

// Why the image may not be written at imagePath (for the log), or empty when it may.
std::string ImageDestinationRefusal(const DeviceListItem& source, const std::string& imagePath);
std::string ImageDestinationRefusal(const DiskListItem& source, const std::string& imagePath);
