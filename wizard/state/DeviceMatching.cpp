// Finding the device of a stored record among the present ones: images by path, volumes by layout and member
// descriptors, disks by descriptor. A stored record's pointer slots are never used.
#include "DeviceMatching.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <vector>

#include "storage/device/CImageFileDevice.h"
#include "storage/image/CImageFileDeviceWithDecompress.h"

namespace {

// Records of both kinds keep the image path and the device at the same names.
template <typename List, typename Record>
Record* FindByPath(const List& images, const Record& stored) {
    for (Record* entry : images) {
        if (entry != nullptr && std::strcmp(entry->imagePath, stored.imagePath) == 0) return entry;
    }
    return nullptr;
}

template <typename List, typename Record>
Record* Append(List& images, const Record& stored, std::unique_ptr<IStorageDevice> device) {
    typename List::Owned entry(new Record(stored));
    entry->device = device.release();
    Record* listed = entry.get();
    images.push_back(std::move(entry));
    return listed;
}

template <typename List, typename Record>
Record* FindOrOpenImage(List& images, const Record& stored) {
    if (Record* listed = FindByPath(images, stored)) return listed;
    if (stored.imagePath[0] == 0) return nullptr;
    auto device = std::make_unique<CImageFileDeviceWithDecompress>(stored.imagePath);
    if (!device->VerifySliceFiles()) return nullptr;
    return Append(images, stored, std::move(device));
}

// The sector count stands for the file's identity: a raw file of another size is not the one that was scanned.
DeviceListItem* FindOrOpenRawImage(DeviceList& rawImages, const DeviceListItem& stored) {
    if (DeviceListItem* open = FindByPath(rawImages, stored)) return open;
    if (stored.imagePath[0] == 0) return nullptr;
    auto device = std::make_unique<CImageFileDevice>(stored.imagePath);
    if (!device->Open() || device->GetTotalSectors() != stored.sectorCount) return nullptr;
    return Append(rawImages, stored, std::move(device));
}

}  // namespace

DeviceListItem RawImageEntry(const std::string& path, IStorageDevice* device) {
    DeviceListItem entry;
    entry.kind = kDeviceEntryImage;
    entry.device = device;
    entry.sectorCount = device != nullptr ? device->GetTotalSectors() : 0;
    std::snprintf(entry.caption, sizeof entry.caption, "%s", std::filesystem::path(path).filename().c_str());
    if (path.size() < sizeof entry.imagePath) std::memcpy(entry.imagePath, path.c_str(), path.size() + 1);
    return entry;
}

DeviceListItem* FindOrOpenImageEntry(DeviceList& images, const DeviceListItem& stored,
                                     DeviceList* rawImages) {
    if (DeviceListItem* image = FindOrOpenImage(images, stored)) return image;
    return rawImages != nullptr ? FindOrOpenRawImage(*rawImages, stored) : nullptr;
}

DiskListItem* FindOrOpenImageEntry(DiskImageEntryList& images, const DiskListItem& stored) {
    return FindOrOpenImage(images, stored);
}

bool SameVolumeLayout(const DeviceListItem& stored, const DeviceListItem& present) {
    if (stored.floppy != present.floppy || stored.driveLetter != present.driveLetter ||
        stored.fileSystemType != present.fileSystemType || stored.dynamic != present.dynamic)
        return false;
    // Full tables store no descriptors, so their extents are compared all the same: only the layout tells them apart.
    const size_t members = CountMemberExtents(stored);
    if (members != CountMemberExtents(present)) return false;
    for (size_t i = 0; i < members; ++i) {
        if (stored.extents[i].startSector != present.extents[i].startSector) return false;
        if (stored.extents[i].sectorCount == present.extents[i].sectorCount) continue;
        // Whole-disk entries were once stored one sector short of the disk; a scan saved then still finds its disk.
        const bool wholeDisk = members == 1 && present.driveLetter == '*' && present.extents[0].startSector == 0;
        if (!wholeDisk || stored.extents[i].sectorCount + 1 != present.extents[i].sectorCount) return false;
    }
    return true;
}

bool MemberDescriptorsEqual(const DeviceListItem& present, const DeviceDescriptorBytes* descriptors, size_t count) {
    if (CountStoredMembers(present) != count) return false;
    for (size_t i = 0; i < count; ++i) {
        if (BuildDeviceDescriptor(present.extents[i].disk) != descriptors[i]) return false;
    }
    return true;
}

DeviceListItem* FindVolumeEntry(IRSData* reader, const DeviceListItem& stored, const DeviceEntryList& volumes) {
    const size_t members = CountStoredMembers(stored);
    std::vector<DeviceDescriptorBytes> descriptors(members);
    for (DeviceDescriptorBytes& descriptor : descriptors) reader->Read(descriptor.data(), static_cast<uint32_t>(descriptor.size()));
    for (DeviceListItem* present : volumes) {
        if (present != nullptr && SameVolumeLayout(stored, *present) &&
            MemberDescriptorsEqual(*present, descriptors.data(), members))
            return present;
    }
    return nullptr;
}

DiskListItem* FindDiskEntry(IRSData* reader, const DiskEntryList& disks) {
    DeviceDescriptorBytes stored{};
    reader->Read(stored.data(), static_cast<uint32_t>(stored.size()));
    for (DiskListItem* present : disks) {
        if (present != nullptr && present->disk != nullptr && BuildDeviceDescriptor(present->disk) == stored) return present;
    }
    return nullptr;
}
