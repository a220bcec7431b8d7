// The dynamic-disk database: private header, VBLK records and their fragments, linked into volumes and devices.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "engine/model/FileSystemType.h"
#include "platform/Result.h"
#include "VolumeIdentification.h"
#include "storage/dynamic/IDynamicDevice.h"

class CDiskDevice;

constexpr size_t kLdmPrivateHeaderSize = 512;
constexpr uint64_t kLdmMaxDatabaseSectors = 2048;
constexpr size_t kVblkNameSize = 128;
constexpr size_t kVblkDriveHintSize = 24;
constexpr size_t kVolumeTypeNameSize = 40;
constexpr uint64_t kVblkNoNumber = UINT64_MAX;  // a var number that could not be read

struct LdmPrivateHeader {
    char diskId[kDiskIdTextSize] = {};
    char diskGroupName[kDiskGroupNameSize + 1] = {};
    uint64_t logicalDiskStart = 0;
    uint64_t configStart = 0;
};

struct VblkVolume {
    uint64_t objectId = 0;
    char name[kVblkNameSize] = {};
    char typeText[kVblkNameSize] = {};
    uint8_t typeNumber = 0;
    uint64_t childCount = 0;
    uint64_t size = 0;
    uint8_t partitionType = 0;
    uint8_t guid[16] = {};
    char driveHint[kVblkDriveHintSize] = {};
};

struct VblkComponent {
    uint64_t objectId = 0;
    char name[kVblkNameSize] = {};
    char state[kVblkNameSize] = {};
    uint8_t componentType = 0;
    uint64_t childCount = 0;
    uint64_t parentId = 0;
    uint64_t stripeSize = 0;
    uint64_t columns = 0;
};

struct VblkPartition {
    uint64_t objectId = 0;
    char name[kVblkNameSize] = {};
    uint64_t start = 0;
    uint64_t volumeOffset = 0;
    uint64_t size = 0;
    uint64_t parentId = 0;
    uint64_t diskId = 0;
    uint64_t partIndex = 0;
    int64_t disk = -1;  // index into the disk list, -1 when no disk record matches
};

struct VblkDisk {
    uint64_t objectId = 0;
    char name[kVblkNameSize] = {};
    char diskId[kDiskIdTextSize] = {};
    char alternateName[kVblkNameSize] = {};
};

struct LdmDatabase {
    std::vector<VblkVolume> volumes;
    std::vector<VblkComponent> components;
    std::vector<VblkPartition> partitions;
    std::vector<VblkDisk> disks;
    // Chains by parent object id: indexes into the lists above, in chain order.
    std::map<uint64_t, std::vector<size_t>> componentsOf;
    std::map<uint64_t, std::vector<size_t>> partitionsOf;
    // Per component: a known type, at least one partition, and a disk record for each.
    std::vector<bool> componentComplete;

    const std::vector<size_t>& ComponentsOf(const VblkVolume& v) const;
    const std::vector<size_t>& PartitionsOf(const VblkComponent& c) const;
};

struct DynamicVolumeRecord {
    uint64_t totalSectors = 0;
    char volumeTypeName[kVolumeTypeNameSize] = {};
    FileSystemType fileSystemType = kFsUnknown;
    char label[kVolumeLabelSize] = {};
    char driveLetter = 0;
    uint8_t volumeGuid[16] = {};
    std::unique_ptr<IDynamicDevice> device;  // handed to the device-list entry made from the record
};

// The disks of the list that carry a private header, each with its header (read once for a whole build).
struct LdmDisk {
    CDiskDevice* disk = nullptr;
    LdmPrivateHeader header;
};
using LdmDiskTable = std::vector<LdmDisk>;
LdmDiskTable ReadLdmDiskTable(const std::vector<CDiskDevice*>& disks);

bool IsDynamicDisk(IStorageDevice* disk);
// Accepts a sector that begins with the header's magic.
bool DecodeLdmPrivateHeader(const uint8_t* sector, LdmPrivateHeader& out);
// The disk's last sector, then sector 6, then sector 2081: the first that holds the header. BadSignature when none
// does; ReadFailure when none does and one of them could not be read.
velta::Result<LdmPrivateHeader> ReadLdmPrivateHeader(IStorageDevice* disk);
// The database region (at most 2048 sectors from the configuration start). ReadFailure when it cannot be read;
// BadGeometry when the header puts it at or past the disk's end.
velta::Result<std::vector<uint8_t>> ReadLdmDatabase(IStorageDevice* disk, const LdmPrivateHeader& header);

// Parses the VBLK records of a database region, joins fragmented records and links the chains.
LdmDatabase ParseLdmDatabase(const uint8_t* data, size_t size);
bool IsCompleteVolume(const LdmDatabase& db, const VblkVolume& volume);

// The members of one component, found on the disks by their disk id and ordered by volume offset and part index.
std::vector<DynamicMember> BuildMembers(const LdmDatabase& db, const VblkComponent& component, const LdmDiskTable& disks);

// Settles the file-system code and size of a volume, then makes its device (null when the rules allow none).
std::unique_ptr<IDynamicDevice> CreateDynamicVolumeDevice(const LdmDatabase& db, const VblkVolume& volume,
                                                          const LdmPrivateHeader& header,
                                                          const LdmDiskTable& disks);

// No letter when a member's disk is not a dynamic disk; else the device's own, else the one of its GUID.
char DynamicVolumeDriveLetter(IDynamicDevice* device, const uint8_t* volumeGuid);

// The first disk whose disk id equals guid exactly; header receives its private header.
CDiskDevice* FindDiskByGuid(const LdmDiskTable& disks, const char* guid, LdmPrivateHeader& header);

// One record per distinct complete volume over the databases of all disks; the number of records.
size_t BuildDynamicVolumeDevices(const std::vector<CDiskDevice*>& disks, std::vector<CDiskDevice*>& scratch,
                                 std::vector<DynamicVolumeRecord>& records);
