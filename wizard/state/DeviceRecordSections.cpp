// Writing and reading the two device-record sections of a scan state.
#include "DeviceRecordSections.h"

#include <cstring>

#include "DeviceMatching.h"
#include "storage/device/CDiskDevice.h"

// Saving writes a fixed-size record and then, for a volume or physical disk, descriptors built
// from what the disks return at that moment. Loading decodes the record first, because its kind
// decides whether descriptors follow and which list is searched. Images carry no descriptors and
// are found by path instead. Both directions must keep the same order and counts, since nothing in
// the section marks where the descriptors begin.
DeviceDescriptorBytes BuildDeviceDescriptor(CDiskDevice* disk) {
    DeviceDescriptor descriptor;
    if (disk == nullptr) return EncodeDeviceDescriptor(descriptor);
    if (!disk->GetDiskInfo(&descriptor.info)) descriptor.info = DiskInfo{};
    // The disk reads only within the size it last found, so it is asked for its size first.
    uint8_t sector[kSectorSize] = {};
    // A zero size skips the read altogether. Clearing after a failed read drops any partly filled
    // bytes, which would otherwise enter the descriptor and spoil a later comparison.
    if (disk->GetTotalSectors() == 0 || !disk->ReadSectors(sector, 0, 1)) std::memset(sector, 0, sizeof sector);
    std::memcpy(descriptor.firstSector, sector, sizeof sector);
    return EncodeDeviceDescriptor(descriptor);
}

size_t CountStoredMembers(const DeviceListItem& item) {
    const size_t members = CountMemberExtents(item);
    // With 31 members the result is 31, but with 32 it is 0, so a full volume is stored without
    // descriptors.
    return members == kDeviceListMaxExtents ? 0 : members;
}

void SaveVolumeMembers(const DeviceListItem& item, IRSData* writer) {
    const size_t members = CountStoredMembers(item);
    for (size_t i = 0; i < members; ++i) {
        const DeviceDescriptorBytes descriptor = BuildDeviceDescriptor(item.extents[i].disk);
        writer->Write(descriptor.data(), static_cast<uint32_t>(descriptor.size()));
    }
}

void SaveVolumeSection(const DeviceListItem& item, IRSData* writer) {
    writer->OpenSection(&kVolumeRecordSection);
    const DeviceListItemBytes record = EncodeDeviceListItem(item);
    writer->Write(record.data(), static_cast<uint32_t>(record.size()));
    if (item.kind == kDeviceEntryVolume) SaveVolumeMembers(item, writer);
    writer->CloseSection();
}

DeviceListItem* LoadVolumeSection(IRSData* reader, const DeviceEntryList& volumes, DeviceList& images,
                                  DeviceList* rawImages) {
    reader->OpenSection(&kVolumeRecordSection);
    DeviceListItemBytes record{};
    reader->Read(record.data(), static_cast<uint32_t>(record.size()));
    const DeviceListItem stored = DecodeDeviceListItem(record.data(), record.size());
    // FindVolumeEntry goes on reading where the record ended, so it has to run before the section
    // is closed.
    DeviceListItem* found = stored.kind != kDeviceEntryVolume ? FindOrOpenImageEntry(images, stored, rawImages)
                                                              : FindVolumeEntry(reader, stored, volumes);
    reader->CloseSection();
    return found;
}

void SaveDeviceSection(const DiskListItem& item, IRSData* writer) {
    writer->OpenSection(&kDiskRecordSection);
    const DiskListItemBytes record = EncodeDiskListItem(item);
    writer->Write(record.data(), static_cast<uint32_t>(record.size()));
    if (item.kind == kDiskEntryDisk) {
        // One descriptor is written even when the disk pointer is null, so a disk record is always
        // followed by one.
        const DeviceDescriptorBytes descriptor = BuildDeviceDescriptor(item.disk);
        writer->Write(descriptor.data(), static_cast<uint32_t>(descriptor.size()));
    }
    writer->CloseSection();
}

DiskListItem* LoadDeviceSection(IRSData* reader, const DiskEntryList& disks, DiskImageEntryList& images) {
    reader->OpenSection(&kDiskRecordSection);
    DiskListItemBytes record{};
    reader->Read(record.data(), static_cast<uint32_t>(record.size()));
    const DiskListItem stored = DecodeDiskListItem(record.data(), record.size());
    // A disk is matched by its descriptor alone; apart from the kind, the stored record's fields
    // play no part.
    DiskListItem* found = stored.kind != kDiskEntryDisk ? FindOrOpenImageEntry(images, stored) : FindDiskEntry(reader, disks);
    reader->CloseSection();
    return found;
}
