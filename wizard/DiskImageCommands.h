// The device pages' two image commands up to the entry they list: the creation wizard on a source, and the
// open-image wizard with the source name and size its index gives.
#pragma once

#include <cstdint>
#include <string>

#include "views/diskimage/CImageDiskMasterDlg.h"

class CImageFileDeviceWithDecompress;
class IStorageDevice;

struct DiskImageToList {
    std::string path;     // the ".edi"
    std::string caption;  // what the image is named by in the list
    uint64_t sectorCount = 0;
};

// Runs the creation wizard on source; true when it made an image and the user ticked "Open this Disk Image in
// device list", with the region's sector count and the source caption.
bool CreateDiskImageToList(IStorageDevice* source, const std::string& caption, int tracksPerCylinder,
                           CImageDiskMasterDlg::DestinationGuard guard, DiskImageToList& made);
// Runs the open-image wizard; true when the user opened an image, with the source name and the sector count read
// from its index (0 for an image that reads as empty).
bool OpenDiskImageToList(DiskImageToList& chosen);
// The message boxes that say an image is damaged (what its header, slice table and index disagree on) or that its
// writing was cut off, and how much of its source it holds; none for a whole image.
void TellImageState(CImageFileDeviceWithDecompress& image);
