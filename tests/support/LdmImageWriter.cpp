// Test-side writer of dynamic-disk private headers and VBLK databases.
#include "LdmImageWriter.h"

#include <cstring>
#include <fstream>
#include <stdexcept>

#include "ByteBuilders.h"

namespace velta::test {
namespace {

// Turns an LdmLayout into the bytes of a dynamic disk and writes them into an image. Records
// flattens the layout into typed byte strings, EncodeDatabase cuts these into numbered VBLK
// blocks, and WriteLdmDisk places the result beside the MBR and the private header. The database
// depends on the layout alone, so the disks of one group carry the same copy and differ in the
// header's disk id.
constexpr size_t kSector = 512;
constexpr size_t kBlock = 128;

// One length byte, then the number big-endian in as few bytes as hold it: 500 becomes 02 01 F4.
// The do-while gives zero a byte of its own, 01 00.
std::string Var(uint64_t v) {
    std::string bytes;
    do {
        bytes.insert(bytes.begin(), static_cast<char>(v & 0xFF));
        v >>= 8;
    } while (v != 0);
    return std::string(1, static_cast<char>(bytes.size())) + bytes;
}

// The length has a single byte, so a text can hold at most 255 characters.
std::string Text(const std::string& t) { return std::string(1, static_cast<char>(t.size())) + t; }

struct Record {
    uint8_t type;
    uint8_t flags;
    std::string data;
};

std::vector<Record> Records(const LdmLayout& l) {
    std::vector<Record> out;
    for (const LdmVolumeEntry& v : l.volumes) {
        std::string d = Var(v.objectId) + Text(v.name) + Text(v.typeNumber == 4 ? "raid5" : "gen") + std::string(1, '\0');
        std::string fixed(21, '\0');
        fixed[14] = static_cast<char>(v.typeNumber);
        d += fixed + Var(v.childCount) + std::string(16, '\0') + Var(v.size) + std::string(4, '\0');
        d += std::string(1, static_cast<char>(v.partitionType));
        std::string guid(16, '\0');
        // Derived from the object id so that runs repeat: volume 10 gets A0 to AF. The cast keeps
        // the low byte, so ids 16 apart would share a GUID.
        for (size_t i = 0; i < 16; ++i) guid[i] = static_cast<char>(v.objectId * 16 + i);
        out.push_back({0x51, 0, d + guid});
    }
    for (const LdmComponentEntry& c : l.components) {
        std::string d = Var(c.objectId) + Text("Component" + std::to_string(c.objectId)) + Text("ACTIVE");
        d += std::string(1, static_cast<char>(c.type)) + std::string(4, '\0') + Var(c.childCount) + std::string(16, '\0') + Var(c.volumeId);
        out.push_back({0x32, 0, d});
    }
    for (const LdmPartitionEntry& p : l.partitions) {
        std::string d = Var(p.objectId) + Text("Disk" + std::to_string(p.diskId) + "-" + std::to_string(p.objectId));
        // Start and volume offset always take eight bytes; the numbers after them carry a length
        // byte.
        d += std::string(12, '\0') + Be64(p.start) + Be64(p.volumeOffset) + Var(p.size) + Var(p.componentId) + Var(p.diskId) + Var(p.partIndex);
        out.push_back({0x33, 0x08, d});
    }
    for (const LdmDiskEntry& k : l.disks) {
        out.push_back({0x34, 0, Var(k.objectId) + Text("Disk" + std::to_string(k.objectId)) + Text(k.guid) + Text("")});
    }
    return out;
}

}  // namespace

LdmLayout SampleLdmLayout() {
    LdmLayout l;
    l.disks = {{1, "11111111-0000-0000-0000-000000000001"}, {2, "11111111-0000-0000-0000-000000000002"},
               {3, "11111111-0000-0000-0000-000000000003"}};
    l.volumes = {{10, "Volume1", 3, 1, 500, 0x07}, {11, "Volume2", 3, 1, 500, 0x07}, {12, "Volume3", 3, 1, 512, 0x07},
                 {13, "Volume4", 3, 2, 100, 0x07}, {14, "Volume5", 4, 1, 2000, 0x07}};
    // Records link by object id, partition to component to volume, and child counts must be kept
    // in step by hand.
    l.components = {{20, 10, 2, 1}, {21, 11, 2, 2}, {22, 12, 1, 2}, {23, 13, 2, 1}, {24, 13, 2, 1}, {25, 14, 3, 3}};
    // Extents on a disk must not overlap: disk 1 is filled from 0 to 2156, well below configStart.
    // RAID-5 spends one member on parity, so three of 1000 give 2000 sectors.
    l.partitions = {
        {30, 20, 1, 0, 0, 500, 0},      {31, 21, 1, 500, 0, 300, 0},   {32, 21, 2, 0, 300, 200, 1},
        {33, 22, 1, 800, 0, 256, 0},    {34, 22, 2, 200, 0, 256, 1},   {35, 23, 1, 1056, 0, 100, 0},
        {36, 24, 2, 456, 0, 100, 0},    {37, 25, 1, 1156, 0, 1000, 0}, {38, 25, 2, 556, 0, 1000, 1},
        {39, 25, 3, 0, 0, 1000, 2},
    };
    return l;
}

std::string EncodePrivateHeader(const LdmLayout& layout, size_t diskIndex) {
    std::string s(kSector, '\0');
    std::memcpy(&s[0], "PRIVHEAD", 8);
    PutBe16(s, 0x0C, 2);
    PutBe16(s, 0x0E, 12);
    // diskIndex counts from 0 and is not an object id; at() throws when it is out of range.
    const std::string& guid = layout.disks.at(diskIndex).guid;
    std::memcpy(&s[0x30], guid.data(), std::min<size_t>(guid.size(), 64));
    std::memcpy(&s[0xF0], layout.groupName.data(), std::min<size_t>(layout.groupName.size(), 31));
    PutBe64(s, 0x11B, layout.logicalDiskStart);
    PutBe64(s, 0x12B, layout.configStart);
    return s;
}

std::string EncodeDatabase(const LdmLayout& layout, uint16_t dropFragment) {
    std::string db(2 * kBlock, '\0');
    std::memcpy(&db[0], "TOCBLOCK", 8);
    std::memcpy(&db[kBlock], "VMDB", 4);
    uint32_t group = 1, sequence = 1;
    for (const Record& r : Records(layout)) {
        const size_t first = kBlock - 24, next = kBlock - 16;
        // Rounds up what the first block cannot hold: 104 bytes need one block, 105 need two, 217
        // need three.
        const uint16_t count = static_cast<uint16_t>(r.data.size() <= first ? 1 : 1 + (r.data.size() - first + next - 1) / next);
        for (uint16_t f = 0; f < count; ++f) {
            // Skipped before sequence++, so sequence numbers stay gapless while the count field
            // still promises the dropped fragment. Fragment 0 is never dropped.
            if (f != 0 && f == dropFragment) continue;
            std::string block(kBlock, '\0');
            std::memcpy(&block[0], "VBLK", 4);
            PutBe32(block, 4, sequence++);
            PutBe32(block, 8, group);
            PutBe16(block, 12, f);
            PutBe16(block, 14, count);
            if (f == 0) {
                block[18] = static_cast<char>(r.flags);
                block[19] = static_cast<char>(r.type);
                // The length of the whole record, not of this fragment's share.
                PutBe32(block, 20, r.data.size());
                std::memcpy(&block[24], r.data.data(), std::min(first, r.data.size()));
            } else {
                // Fragment 2 continues at byte 104 + 112 = 216.
                const size_t at = first + (f - 1) * next;
                std::memcpy(&block[16], r.data.data() + at, std::min(next, r.data.size() - at));
            }
            db += block;
        }
        ++group;
    }
    return db;
}

void WriteLdmDisk(const std::string& path, const LdmLayout& layout, size_t diskIndex, bool headerAtSector6,
                  bool headerAtLastSector) {
    std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
    if (!f) {
        // Opening with in and out does not create a file, but keeps the contents of an existing
        // one; hence the separate creation and second open.
        std::ofstream create(path, std::ios::binary);
        create.close();
        f.open(path, std::ios::in | std::ios::out | std::ios::binary);
    }
    if (!f) throw std::runtime_error("cannot open " + path);
    auto put = [&](uint64_t sector, const std::string& bytes) {
        f.seekp(static_cast<std::streamoff>(sector * kSector));
        f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    };
    std::string mbr(kSector, '\0');
    mbr[446 + 4] = 0x42;
    // MBR numbers are little-endian, unlike the LDM ones; the default layout gives start 63 and
    // length 8129.
    PutLe32(mbr, 446 + 8, static_cast<uint32_t>(layout.logicalDiskStart));
    PutLe32(mbr, 446 + 12, static_cast<uint32_t>(layout.totalSectors - layout.logicalDiskStart));
    mbr[510] = 0x55;
    mbr[511] = static_cast<char>(0xAA);
    put(0, mbr);
    const std::string header = EncodePrivateHeader(layout, diskIndex);
    if (headerAtSector6) put(6, header);
    put(layout.configStart, EncodeDatabase(layout));
    // Writing the last sector also extends a shorter file to totalSectors.
    if (headerAtLastSector) put(layout.totalSectors - 1, header);
}

}  // namespace velta::test
