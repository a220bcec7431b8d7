// Stores and re-reads an Ext2/Ext3 candidate of a deep scan.
#include "CExt2SearchedPartitionInfo.h"

#include "Ext2GroupDesc.h"
#include "engine/model/FileSystemType.h"
#include "engine/scanstate/IRSData.h"
#include "storage/device/IStorageDevice.h"

using namespace ext2fmt;

// Carries a scan candidate through a saved scan state and rebuilds the rest from the device. Save
// and Load must handle the same fields in the same order, and Load drops the gathered table and
// counters, so a loaded record has no table until ReadDescriptors succeeds. ReadDescriptors
// fetches the superblock copy and its table, checks both against the device and then lets
// TakeGeometry derive type and size.
void CExt2SearchedPartitionInfo::Save(IRSData* stream) const {
    SaveFields(stream);
    rdf::PutU64(stream, descriptorTableSector);
    rdf::PutU32(stream, storedCopyValid);
}

void CExt2SearchedPartitionInfo::Load(IRSData* stream) {
    LoadFields(stream);
    descriptorTableSector = rdf::GetU64(stream);
    storedCopyValid = rdf::GetU32(stream);
    sightings = 0;
    descriptorsGathered = 0;
    table.clear();
}

void CExt2SearchedPartitionInfo::TakeGeometry() {
    const CExt2SuperBlock sb = NormalizeSuperBlock(Stored());
    fileSystemType = sb.IsExt3() ? kFsExt3 : kFsExt2;
    sectorsPerCluster = sb.SectorsPerBlock();
    // Multiplied in 64 bits before dividing: 1000 blocks of 4096 bytes give 8000 sectors.
    totalSectors = static_cast<int64_t>(static_cast<uint64_t>(sb.BlockSize()) * sb.BlockCount() / 512);
}

bool CExt2SearchedPartitionInfo::ReadDescriptors(IStorageDevice* device) {
    if (device == nullptr || cluster0Sector < 0 || startSector < 0) return false;
    uint8_t bytes[kSuperBlockBytes];
    if (!device->ReadSectors(bytes, static_cast<uint64_t>(cluster0Sector), 2)) return false;
    // The stored superblock is replaced before it is checked, so a false return can leave a new
    // superblock beside the old table and counters.
    static_cast<CExt2SuperBlock&>(*this) = CExt2SuperBlock(bytes);
    const CExt2SuperBlock sb = NormalizeSuperBlock(Stored());
    if (!ValidateSuperBlock(sb)) return false;
    // A record read back from a file says where the file system starts: it must lie on this device.
    const uint64_t sectors = static_cast<uint64_t>(sb.BlockSize()) * sb.BlockCount() / 512;
    const uint64_t total = device->GetTotalSectors();
    // The start is compared first, so the subtraction cannot wrap below zero.
    if (static_cast<uint64_t>(startSector) > total || sectors > total - static_cast<uint64_t>(startSector)) return false;
    const uint32_t groups = sb.GroupCount();
    Ext2GroupTable read(DescriptorTableSectors(groups) * 512, 0);
    if (!device->ReadSectors(read.data(), descriptorTableSector, DescriptorTableSectors(groups))) return false;
    if (!ValidateGroupDescriptors(read, groups, sb.FirstDataBlock(), sb.BlocksPerGroup())) return false;
    // The read was in whole sectors; only the real descriptors are kept, 640 bytes for 20 groups.
    read.resize(static_cast<size_t>(groups) * kGroupDescBytes);
    table = std::move(read);
    descriptorsGathered = groups;
    TakeGeometry();
    sightings = 1;
    return true;
}
