// Writes dynamic-disk databases into image files for tests (no packaged tool writes them).
//
// What is written, all numbers big-endian as on real dynamic disks:
//  - sector 0: an MBR whose first entry has type 0x42 and covers the disk;
//  - the private header ("PRIVHEAD") in the last sector and in sector 6 (either can be left out): disk id text at
//    0x30, disk group name at 0xF0, logical disk start at 0x11B, configuration start at 0x12B;
//  - at the configuration start: a "TOCBLOCK" and a "VMDB" block (magic only: the reader skips them), then one
//    128-byte VBLK block per record (volume 0x51, component 0x32, partition 0x33, disk 0x34), long records split
//    into fragments of 104 and then 112 data bytes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace velta::test {

struct LdmDiskEntry {
    uint64_t objectId;
    std::string guid;
};

struct LdmVolumeEntry {
    uint64_t objectId;
    std::string name;
    uint8_t typeNumber;  // 3 generic, 4 RAID-5
    uint64_t childCount;
    uint64_t size;
    uint8_t partitionType;
};

struct LdmComponentEntry {
    uint64_t objectId;
    uint64_t volumeId;
    uint8_t type;  // 1 striped, 2 concatenated, 3 RAID-5
    uint64_t childCount;
};

struct LdmPartitionEntry {
    uint64_t objectId;
    uint64_t componentId;
    uint64_t diskId;  // object id of the disk record
    uint64_t start;   // from the logical disk start
    uint64_t volumeOffset;
    uint64_t size;
    uint64_t partIndex;
};

struct LdmLayout {
    std::string groupName = "TestDg0";
    uint64_t totalSectors = 8192;
    uint64_t logicalDiskStart = 63;
    uint64_t configStart = 6144;
    std::vector<LdmDiskEntry> disks;
    std::vector<LdmVolumeEntry> volumes;
    std::vector<LdmComponentEntry> components;
    std::vector<LdmPartitionEntry> partitions;
};

// Three disks holding one volume of each kind: simple (500 sectors), spanned (500), striped (512), mirror (100)
// and RAID-5 (3 × 1000).
LdmLayout SampleLdmLayout();

std::string EncodePrivateHeader(const LdmLayout& layout, size_t diskIndex);
// The database region; dropFragment > 0 leaves that fragment number out of every fragmented record.
std::string EncodeDatabase(const LdmLayout& layout, uint16_t dropFragment = 0);

// Writes disk diskIndex of the layout into path over whatever the file holds (extended to the disk's size).
void WriteLdmDisk(const std::string& path, const LdmLayout& layout, size_t diskIndex, bool headerAtSector6 = true,
                  bool headerAtLastSector = true);

}  // namespace velta::test
