// The disk descriptor's stored layout: the disk-info record, then the first sector without its partition table.
#include "DeviceDescriptor.h"

#include <cstring>

static_assert(kDescriptorSectorOffset + kSectorSize == kDeviceDescriptorSize);
static_assert(kMbrPartitionTableOffset + kMbrPartitionTableSize == 510);

DeviceDescriptorBytes EncodeDeviceDescriptor(const DeviceDescriptor& descriptor) {
    DeviceDescriptorBytes bytes{};
    const DiskInfoBytes info = EncodeDiskInfo(descriptor.info);
    std::memcpy(bytes.data(), info.data(), info.size());
    uint8_t* sector = bytes.data() + kDescriptorSectorOffset;
    std::memcpy(sector, descriptor.firstSector, kSectorSize);
    std::memset(sector + kMbrPartitionTableOffset, 0, kMbrPartitionTableSize);
    return bytes;
}

DeviceDescriptor DecodeDeviceDescriptor(const uint8_t* bytes, size_t size) {
    DeviceDescriptor descriptor;
    if (bytes == nullptr || size < kDeviceDescriptorSize) return descriptor;
    descriptor.info = DecodeDiskInfo(bytes, kDiskInfoSize);
    std::memcpy(descriptor.firstSector, bytes + kDescriptorSectorOffset, kSectorSize);
    return descriptor;
}
