// Reads the private header and VBLK records of a dynamic disk and turns each complete volume into a device.
#include "LdmDatabase.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>

#include "CVolumeProbe.h"
#include "PartitionTable.h"
#include "PartitionTypeMap.h"
#include "engine/fat/CFATDBR.h"
#include "engine/ntfs/CNTFSDBR.h"
#include "platform/ByteReader.h"
#include "platform/Log.h"
#include "storage/device/CDiskDevice.h"
#include "storage/dynamic/CMirrorVolumeDevice.h"
#include "storage/dynamic/CRaid5VolumeDevice.h"
#include "storage/dynamic/CSimpleVolumeDevice.h"
#include "storage/dynamic/CSpannedVolumeDevice.h"
#include "storage/dynamic/CStripedVolumeDevice.h"

namespace {

// Goes from raw sectors to usable volumes: BuildDynamicVolumeDevices collects the private headers,
// reads the database region a header points to, and has ParseLdmDatabase join 128-byte blocks into
// records, decode them and link them by object id. A complete volume is then matched with real
// disks through the disk-id text, and its sorted members go to the device class its type calls
// for. Links inside LdmDatabase are indexes into its own lists, so those lists must stay unchanged
// once linked. The disk table is filled before the first database is read, because a volume
// described on one disk may have members on another.
constexpr char kPrivHeadMagic[] = "PRIVHEAD";
constexpr size_t kPrivDiskId = 0x30;
constexpr size_t kPrivDiskIdSize = 64;
constexpr size_t kPrivGroupName = 0xF0;
// The two sector fields sit at odd offsets, so they are read through ByteReader and not by laying
// a struct over the sector.
constexpr size_t kPrivLogicalDiskStart = 0x11B;
constexpr size_t kPrivConfigStart = 0x12B;
constexpr uint64_t kPrivHeadSector = 6;
constexpr uint64_t kPrivHeadFallbackSector = 2081;

// Sector 2 holds the first GPT partition entries, and the name in an entry starts at its byte 56
// as UTF-16 text.
constexpr size_t kGptNameSector = 2;
constexpr size_t kGptNameOffset = 56;
constexpr size_t kGptNameSize = 64;
constexpr char kLdmMetadataName[] = "LDM metadata partition";
// The type is byte 4 of a 16-byte MBR entry and the table starts at 446, so 446 + 4 = 450, then
// 466, 482 and 498.
constexpr size_t kMbrTypeOffsets[] = {450, 466, 482, 498};
constexpr uint8_t kTypeLdm = 0x42;

constexpr size_t kVblkSize = 128;
constexpr char kVblkMagic[] = "VBLK";
constexpr size_t kVblkGroup = 8;
constexpr size_t kVblkFragment = 12;
constexpr size_t kVblkFragmentCount = 14;
constexpr size_t kVblkFlags = 18;
constexpr size_t kVblkType = 19;
constexpr size_t kVblkDataLength = 20;
constexpr size_t kVblkHeaderSize = 24;
// A first block carries 128 - 24 = 104 data bytes and a continuation 128 - 16 = 112, as its header
// is shorter. ParseVblkRecords bounds and joins fragmented records with these two numbers.
constexpr size_t kVblkFirstData = kVblkSize - kVblkHeaderSize;  // 104
constexpr size_t kVblkContinuationHeader = 16;
constexpr size_t kVblkContinuationData = kVblkSize - kVblkContinuationHeader;  // 112
// A number of up to 64 bytes is stepped over whole, but it is gathered in 64 bits, so a longer one
// than 8 bytes keeps its low 8.
constexpr size_t kVarNumberMaxLength = 64;

enum VblkType : uint8_t {
    kVblkComponent = 0x32,
    kVblkPartition = 0x33,
    kVblkDiskText = 0x34,
    kVblkDiskRaw = 0x44,
    kVblkVolume = 0x51,
};

constexpr uint8_t kVolumeGeneric = 3;
constexpr uint8_t kVolumeRaid5 = 4;
constexpr uint8_t kComponentStriped = 1;
constexpr uint8_t kComponentConcatenated = 2;
constexpr uint8_t kComponentRaid5 = 3;
constexpr uint8_t kVolumeFlagsDriveHint = 0x02;
constexpr uint8_t kComponentFlagsStripe = 0x10;
constexpr uint8_t kPartitionFlagsIndex = 0x08;
// Flags are compared as whole bytes, so records with 0x40 set beside 0x08 need a value of their
// own.
constexpr uint8_t kPartitionFlagsIndexAlt = 0x48;

// One VBLK record: its header and data, data length + 24 bytes once complete.
struct VblkRecord {
    uint32_t group = 0;
    uint16_t fragmentCount = 0;
    uint8_t flags = 0;
    uint8_t type = 0;
    // Counts the data without the 24-byte header, so a complete record of length 300 has 324 bytes
    // in the vector below.
    size_t dataLength = 0;
    std::vector<uint8_t> bytes;  // the header and as much of the data as has been read
    // Set when the continuations do not add up to the record; ParseLdmDatabase then passes it
    // over.
    bool dropped = false;
};

// Reads the variable-length fields of a record's data in order; every read stays inside the record.
class VblkCursor {
public:
    VblkCursor(const std::vector<uint8_t>& bytes, size_t at) : m_reader(bytes.data(), bytes.size()), m_at(at) {}

    size_t at() const { return m_at; }
    void skip(size_t n) { m_at += n; }
    void seek(size_t at) { m_at = at; }
    // Stays false after the first failed read, since nothing sets it back, so a parser can read
    // all its fields and test once at the end.
    bool ok() const { return m_ok; }

    // Reads a length byte and then that many big-endian bytes: 02 01 2C gives 300 and moves the
    // cursor by 3. A zero, too large or overrunning length moves it by 1 and gives kVblkNoNumber
    // without failing the record, so users of the value must test for it. A length byte that
    // cannot be read does fail the record.
    uint64_t varNumber() {
        const uint8_t length = m_reader.u8(m_at);
        if (!m_reader.ok()) return Fail();
        if (length == 0 || length > kVarNumberMaxLength || !m_reader.has(m_at + 1, length)) {
            ++m_at;
            return kVblkNoNumber;
        }
        uint64_t v = 0;
        for (size_t i = 0; i < length; ++i) v = (v << 8) | m_reader.data()[m_at + 1 + i];
        m_at += 1 + length;
        return v;
    }

    // Copies the text into a field of fieldSize bytes, cut to fit and terminated.
    void text(char* field, size_t fieldSize) {
        // Clearing first leaves an empty string on the early returns and supplies the terminator,
        // as at most fieldSize - 1 bytes are copied over it.
        std::memset(field, 0, fieldSize);
        const uint8_t length = m_reader.u8(m_at);
        if (!m_reader.ok()) {
            Fail();
            return;
        }
        if (length == 0 || !m_reader.has(m_at + 1, length)) {
            ++m_at;
            return;
        }
        std::memcpy(field, m_reader.data() + m_at + 1, std::min<size_t>(length, fieldSize - 1));
        // Passes the full text even when the field took less: a length of 200 and a 128-byte field
        // keep 127 bytes and move the cursor by 201, so the next field is still found.
        m_at += 1 + length;
    }

    uint8_t u8() {
        const uint8_t v = m_reader.u8(m_at++);
        if (!m_reader.ok()) Fail();
        return v;
    }
    uint64_t be64() {
        const uint64_t v = m_reader.be64(m_at);
        if (!m_reader.ok()) Fail();
        m_at += 8;
        return v;
    }
    void bytes(void* out, size_t n) {
        if (!m_reader.bytes(m_at, out, n)) Fail();
        m_at += n;
    }

private:
    uint64_t Fail() {
        m_ok = false;
        return kVblkNoNumber;
    }

    velta::ByteReader m_reader;
    size_t m_at;
    bool m_ok = true;
};

// The fixed fields come after three variable-length ones, so their place is known only once the
// cursor has passed those. Their offsets count from base, one byte past the type text.
bool ParseVolume(const VblkRecord& r, VblkVolume& v) {
    VblkCursor c(r.bytes, kVblkHeaderSize);
    v.objectId = c.varNumber();
    c.text(v.name, sizeof v.name);
    c.text(v.typeText, sizeof v.typeText);
    c.skip(1);
    const size_t base = c.at();
    c.seek(base + 14);
    v.typeNumber = c.u8();
    // Reading the type number leaves the cursor at base + 15, and the child count starts at base +
    // 21.
    c.seek(base + 21);
    v.childCount = c.varNumber();
    c.skip(16);
    v.size = c.varNumber();
    c.skip(4);
    v.partitionType = c.u8();
    c.bytes(v.guid, sizeof v.guid);
    // Read on the flag alone, because a failed read here would reject the whole volume.
    if (r.flags == kVolumeFlagsDriveHint) c.text(v.driveHint, sizeof v.driveHint);
    return c.ok();
}

// Fixed offsets count from the end of the state text: the type at 0, the child count at 5.
// parentId holds the object id of the owning volume, from which ParseLdmDatabase builds that
// volume's chain.
bool ParseComponent(const VblkRecord& r, VblkComponent& comp) {
    VblkCursor c(r.bytes, kVblkHeaderSize);
    comp.objectId = c.varNumber();
    c.text(comp.name, sizeof comp.name);
    c.text(comp.state, sizeof comp.state);
    const size_t afterState = c.at();
    comp.componentType = c.u8();
    c.seek(afterState + 5);
    comp.childCount = c.varNumber();
    c.skip(16);
    comp.parentId = c.varNumber();
    // For other flag values the stripe size and the column count stay 0.
    if (r.flags == kComponentFlagsStripe) {
        c.skip(1);
        comp.stripeSize = c.varNumber();
        comp.columns = c.varNumber();
    }
    return c.ok();
}

// The two 8-byte numbers lie 12 and 20 bytes after the name, so the variable-length ones begin at
// 28. parentId leads to a component and diskId to the object id of a disk record.
bool ParsePartition(const VblkRecord& r, VblkPartition& p) {
    VblkCursor c(r.bytes, kVblkHeaderSize);
    p.objectId = c.varNumber();
    c.text(p.name, sizeof p.name);
    const size_t afterName = c.at();
    c.seek(afterName + 12);
    p.start = c.be64();
    p.volumeOffset = c.be64();
    c.seek(afterName + 28);
    p.size = c.varNumber();
    p.parentId = c.varNumber();
    p.diskId = c.varNumber();
    // Without the index field partIndex stays 0, and between two such members volumeOffset alone
    // decides the sort.
    if (r.flags == kPartitionFlagsIndex || r.flags == kPartitionFlagsIndexAlt) p.partIndex = c.varNumber();
    return c.ok();
}

bool ParseDisk(const VblkRecord& r, VblkDisk& d) {
    VblkCursor c(r.bytes, kVblkHeaderSize);
    d.objectId = c.varNumber();
    c.text(d.name, sizeof d.name);
    // The record type decides the form of the disk id: text with a length byte for 0x34, 16 raw
    // bytes for 0x44.
    if (r.type == kVblkDiskText) {
        c.text(d.diskId, sizeof d.diskId);
        c.text(d.alternateName, sizeof d.alternateName);
    } else {
        c.bytes(d.diskId, 16);
    }
    return c.ok();
}

// Record starts and continuation blocks in block order; fragmented records are completed from their group's
// continuations, and one that cannot be completed is dropped. A continuation block completes at most one record,
// so records that share a group number never hold more bytes than the region has.
std::vector<VblkRecord> ParseVblkRecords(const uint8_t* data, size_t size) {
    std::vector<VblkRecord> records;
    std::vector<const uint8_t*> continuations;
    // Holds positions in the continuations list. Several blocks with the same group and number
    // queue up in block order, so records sharing a group can each take their own.
    std::map<std::pair<uint32_t, uint16_t>, std::vector<size_t>> continuationsOf;  // by group and fragment number
    // A tail shorter than 128 bytes is ignored, and so are blocks without the magic or with group
    // 0.
    for (size_t at = 0; at + kVblkSize <= size; at += kVblkSize) {
        const uint8_t* block = data + at;
        if (std::memcmp(block, kVblkMagic, 4) != 0) continue;
        velta::ByteReader b(block, kVblkSize);
        const uint32_t group = b.be32(kVblkGroup);
        const uint16_t fragment = b.be16(kVblkFragment), count = b.be16(kVblkFragmentCount);
        if (group == 0) continue;
        // count is at least 1 here, so count - 1 in the limit below cannot wrap. Three fragments
        // carry at most 104 + 2 × 112 = 328 data bytes.
        if (count > 0 && fragment == 0) {
            const uint64_t dataLength = b.be32(kVblkDataLength);
            // A length the fragments cannot carry is a damaged record: never size a buffer by it.
            if (dataLength > kVblkFirstData + static_cast<uint64_t>(kVblkContinuationData) * (count - 1)) continue;
            VblkRecord r;
            r.group = group;
            r.fragmentCount = count;
            r.flags = b.u8(kVblkFlags);
            r.type = b.u8(kVblkType);
            r.dataLength = static_cast<size_t>(dataLength);
            // A short record keeps just its header and data: length 10 gives 34 bytes. A longer
            // one starts with the full 128-byte block and grows in the second pass.
            r.bytes.assign(std::min<size_t>(r.dataLength + kVblkHeaderSize, kVblkSize), 0);
            std::memcpy(r.bytes.data(), block, r.bytes.size());
            records.push_back(std::move(r));
        } else if (count > 1 && fragment > 0) {
            continuationsOf[{group, fragment}].push_back(continuations.size());
            continuations.push_back(block);
        }
    }

    // The second pass waits until the whole region has been scanned, because a continuation may
    // stand before the block that starts its record.
    std::vector<bool> used(continuations.size(), false);
    for (VblkRecord& r : records) {
        // Up to 104 data bytes fit in the first block, so such a record is complete whatever its
        // fragment count says.
        if (r.fragmentCount <= 1 || r.dataLength <= kVblkFirstData) continue;
        size_t remaining = r.dataLength - kVblkFirstData;
        uint32_t fragment = 1;
        std::vector<size_t> taken;
        // With length 300 and three fragments, 196 bytes remain after the first block: fragment 1
        // gives 112, fragment 2 the last 84, and the loop ends with fragment at 3.
        while (remaining != 0 && fragment < r.fragmentCount) {
            const auto it = continuationsOf.find({r.group, static_cast<uint16_t>(fragment)});
            if (it == continuationsOf.end()) break;
            const auto free = std::find_if(it->second.begin(), it->second.end(), [&](size_t i) { return !used[i]; });
            if (free == it->second.end()) break;
            const size_t n = std::min(remaining, kVblkContinuationData);
            const uint8_t* from = continuations[*free] + kVblkContinuationHeader;
            r.bytes.insert(r.bytes.end(), from, from + n);
            taken.push_back(*free);
            remaining -= n;
            ++fragment;
        }
        // The first test catches missing blocks, the second a count that names more fragments than
        // the length uses. For 300 bytes, a count of 4 leaves fragment at 3 and drops the record.
        if (remaining != 0 || fragment != r.fragmentCount) {
            r.dropped = true;
            r.bytes = {};
            continue;
        }
        // Blocks are marked only after success, so a record that failed leaves its continuations
        // to later records of the same group.
        for (size_t i : taken) used[i] = true;
    }
    return records;
}

// Stable merge sort by the member test "offset smaller or index smaller"; that test is not a strict order, so the
// standard sorts (which need one) are not used.
bool MemberBefore(const DynamicMember& a, const DynamicMember& b) {
    return a.volumeOffset < b.volumeOffset || a.partIndex < b.partIndex;
}

// Sorts both halves and merges them, taking the right item only when MemberBefore puts it ahead of
// the left. Where offset and index disagree, the input order shows in the result: (offset 0, index
// 5) followed by (100, 1) is swapped because 1 < 5, and the reverse pair is swapped because 0 <
// 100. A change to the chain order can therefore change the member order.
void MergeSortMembers(std::vector<DynamicMember>& list) {
    if (list.size() < 2) return;
    const size_t mid = list.size() / 2;
    std::vector<DynamicMember> left(list.begin(), list.begin() + static_cast<std::ptrdiff_t>(mid));
    std::vector<DynamicMember> right(list.begin() + static_cast<std::ptrdiff_t>(mid), list.end());
    MergeSortMembers(left);
    MergeSortMembers(right);
    size_t i = 0, j = 0, k = 0;
    while (i < left.size() && j < right.size()) list[k++] = MemberBefore(right[j], left[i]) ? right[j++] : left[i++];
    while (i < left.size()) list[k++] = left[i++];
    while (j < right.size()) list[k++] = right[j++];
}

// Expects sorted members, since the boot sector is read from the front one. The partition type
// gives a first file-system code, which a recognised boot sector replaces.
void ComputeVolumeSize(DynamicVolumeInfo& info, const VblkVolume& volume, const std::vector<DynamicMember>& members,
                       uint32_t typeCode) {
    info.fileSystemCode = FsTypeFromPartitionType(volume.partitionType);
    uint8_t boot[kSectorSize];
    bool haveBoot = false;
    if (!members.empty() && members.front().disk != nullptr &&
        members.front().disk->ReadSectors(boot, members.front().startSector, 1)) {
        haveBoot = true;
        if (const FileSystemType t = FsTypeOfBootSector(boot); t != kFsUnknown) info.fileSystemCode = t;
    }
    // An empty list counts as not present, which also keeps n above 0 in the division below.
    bool allPresent = !members.empty();
    uint64_t sum = 0;
    for (const DynamicMember& m : members) {
        allPresent = allPresent && m.disk != nullptr && m.disk->GetTotalSectors() >= m.sectorCount;
        sum += m.sectorCount;
    }
    if (allPresent) {
        const uint64_t n = members.size();
        // RAID 5 spends one member's worth of space on parity: three members of 1000 sectors give
        // 2 × 3000 / 3 = 2000. For a mirror the list holds one component's members, so its size is
        // not doubled.
        info.sizeSectors = typeCode == kDynamicRaid5 ? (n - 1) * sum / n : sum;
        return;
    }
    // With a disk missing or too small, the size from the database stands unless the boot sector
    // gives one for the same file system.
    info.sizeSectors = volume.size;
    if (!haveBoot) return;
    CNTFSDBR ntfs;
    const CFATDBR fat(boot);
    if (info.fileSystemCode == kFsNtfs && ntfs.Assign(boot)) {
        // The NTFS sector count leaves out the backup boot sector that follows the volume, hence
        // one more.
        info.sizeSectors = ntfs.GetTotalSectors() + 1;
    } else if (fat.IsValid() && info.fileSystemCode == fat.GetType()) {
        info.sizeSectors = fat.GetTotalSectors();
    }
}

// Builds one side of a mirror from one component, and gives null for a component that is neither
// striped nor concatenated.
std::unique_ptr<IDynamicDevice> CreatePlexDevice(const VblkComponent& comp, const DynamicVolumeInfo& info,
                                                 std::vector<DynamicMember> members) {
    if (comp.componentType == kComponentStriped) return CStripedVolumeDevice::Create(info, std::move(members), kDynamicMirror);
    if (comp.componentType != kComponentConcatenated) return nullptr;
    // kVblkNoNumber is the largest 64-bit value and would pass for two or more children, so it is
    // excluded by name.
    if (comp.childCount >= 2 && comp.childCount != kVblkNoNumber) {
        return CSpannedVolumeDevice::Create(info, std::move(members), kDynamicMirror);
    }
    return CSimpleVolumeDevice::Create(info, std::move(members), kDynamicMirror);
}

// Disks of one group carry copies of the same database, so a volume turns up again with the next
// disk of its group; this test keeps the first.
bool IsVolumeListed(const std::vector<DynamicVolumeRecord>& records, IDynamicDevice* device) {
    for (const DynamicVolumeRecord& r : records) {
        if (r.device.get() == device || device->IsSameVolume(r.device.get())) return true;
    }
    return false;
}

// The device must not be null. It stands for the volume itself, so the probes start at its sector
// 0.
DynamicVolumeRecord MakeDynamicVolumeRecord(std::unique_ptr<IDynamicDevice> device, const VblkVolume& volume) {
    DynamicVolumeRecord record;
    record.totalSectors = device->GetTotalSectors();
    std::memcpy(record.volumeGuid, volume.guid, sizeof record.volumeGuid);
    record.driveLetter = DynamicVolumeDriveLetter(device.get(), volume.guid);
    // The probes have the last word over the type the database and the first member's boot sector gave.
    const VolumeProbeList probes = ProbeVolumes(device.get(), 0);
    IVolume* first = FirstRecognizedVolume(probes);
    record.fileSystemType = first != nullptr ? first->GetFsType() : kFsUnknown;
    ReadVolumeLabelByType(record.fileSystemType, record.label, device.get());
    record.label[kVolumeLabelSize - 1] = 0;
    const char* name = VolumeTypeName(device->GetVolumeType());
    std::snprintf(record.volumeTypeName, sizeof record.volumeTypeName, "%s", name != nullptr ? name : "UNKNOWN");
    // Moved last, because the probes, the label reader and the letter lookup above still work
    // through the device.
    record.device = std::move(device);
    return record;
}

}  // namespace

// A member without a disk counts as not dynamic, since IsDynamicDisk gives false for null, so a
// volume with a missing disk gets 0. A device letter of 0 means none and leads on to the GUID
// lookup.
char DynamicVolumeDriveLetter(IDynamicDevice* device, const uint8_t* volumeGuid) {
    std::vector<const DynamicMember*> members;
    device->GetMembers(members);
    for (const DynamicMember* m : members) {
        if (!IsDynamicDisk(m->disk)) return 0;
    }
    if (const char letter = device->GetDriveLetter()) return letter;
    return GetVolumeDriveLetter(volumeGuid);
}

// The GPT name is tried before the MBR types. When sector 2 cannot be read the answer is false at
// once, without a look at the MBR.
bool IsDynamicDisk(IStorageDevice* disk) {
    uint8_t sector[kSectorSize];
    if (disk == nullptr || !disk->ReadSectors(sector, kGptNameSector, 1)) return false;
    // Each letter goes to an even byte, which makes UTF-16 little-endian. The 22 letters fill 44
    // bytes and the other 20 stay 0, so a longer name with the same beginning does not match.
    uint8_t name[kGptNameSize] = {};
    for (size_t i = 0; kLdmMetadataName[i] != 0; ++i) name[2 * i] = static_cast<uint8_t>(kLdmMetadataName[i]);
    if (std::memcmp(sector + kGptNameOffset, name, kGptNameSize) == 0) return true;
    if (!disk->ReadSectors(sector, 0, 1)) return false;
    for (size_t offset : kMbrTypeOffsets) {
        if (sector[offset] == kTypeLdm) return true;
    }
    return false;
}

// The caller must pass a full 512-byte sector. Without the magic, out is left untouched; otherwise
// it is reset first, and the group-name field is one byte longer than the copy, so it stays
// terminated.
bool DecodeLdmPrivateHeader(const uint8_t* sector, LdmPrivateHeader& out) {
    if (sector == nullptr || std::memcmp(sector, kPrivHeadMagic, 8) != 0) return false;
    velta::ByteReader r(sector, kLdmPrivateHeaderSize);
    out = LdmPrivateHeader{};
    std::memcpy(out.diskId, sector + kPrivDiskId, kPrivDiskIdSize);
    std::memcpy(out.diskGroupName, sector + kPrivGroupName, kDiskGroupNameSize);
    out.logicalDiskStart = r.be64(kPrivLogicalDiskStart);
    out.configStart = r.be64(kPrivConfigStart);
    return true;
}

velta::Result<LdmPrivateHeader> ReadLdmPrivateHeader(IStorageDevice* disk) {
    if (disk == nullptr) return velta::ParseError::ReadFailure;
    const uint64_t total = disk->GetTotalSectors();
    // On a disk of 0 sectors total - 1 wraps, but the loop then skips the candidates and the
    // result is BadSignature. A candidate past the end of a small disk is skipped too.
    const uint64_t candidates[] = {total - 1, kPrivHeadSector, kPrivHeadFallbackSector};
    uint8_t sector[kSectorSize];
    bool unread = false;
    for (uint64_t s : candidates) {
        if (total == 0 || s >= total) continue;
        if (!disk->ReadSectors(sector, s, 1)) {
            // A failed read does not end the search; it only decides which error is returned when
            // no candidate holds the header.
            unread = true;
            continue;
        }
        LdmPrivateHeader header;
        if (DecodeLdmPrivateHeader(sector, header)) return header;
    }
    return unread ? velta::ParseError::ReadFailure : velta::ParseError::BadSignature;
}

velta::Result<std::vector<uint8_t>> ReadLdmDatabase(IStorageDevice* disk, const LdmPrivateHeader& header) {
    const uint64_t total = disk->GetTotalSectors();
    // Unsigned on purpose: a start past the disk gives the most sectors, and the read fails.
    uint64_t n = total - header.configStart - 2;
    // On a disk of 1000 sectors a start of 900 gives 98, while a start of 999 wraps from -1 to a
    // huge number and is cut to 2048 here.
    if (n > kLdmMaxDatabaseSectors) n = kLdmMaxDatabaseSectors;
    // Tells the two errors apart after a failure: a region that begins on the disk with more than
    // 2 sectors left could not be read, while another has a bad position.
    const bool inside = header.configStart < total && total - header.configStart > 2;
    std::vector<uint8_t> data(static_cast<size_t>(n) * kSectorSize, 0);
    if (n == 0 || !disk->ReadSectors(data.data(), header.configStart, n)) {
        return inside ? velta::ParseError::ReadFailure : velta::ParseError::BadGeometry;
    }
    return data;
}

// Decodes first and links afterwards. Records that fail to parse are left out before that, so the
// indexes stored in the links are final.
LdmDatabase ParseLdmDatabase(const uint8_t* data, size_t size) {
    LdmDatabase db;
    for (const VblkRecord& r : ParseVblkRecords(data, size)) {
        if (r.dropped) continue;
        switch (r.type) {
        case kVblkVolume: {
            VblkVolume v;
            if (ParseVolume(r, v)) db.volumes.push_back(std::move(v));
            break;
        }
        case kVblkComponent: {
            VblkComponent c;
            if (ParseComponent(r, c)) db.components.push_back(std::move(c));
            break;
        }
        case kVblkPartition: {
            VblkPartition p;
            if (ParsePartition(r, p)) db.partitions.push_back(p);
            break;
        }
        case kVblkDiskText:
        case kVblkDiskRaw: {
            VblkDisk d;
            if (ParseDisk(r, d)) db.disks.push_back(d);
            break;
        }
        default:
            break;
        }
    }
    // A chain holds its elements in reverse list order (they were pushed at its front). Chains are kept once per
    // parent id, so records that share ids cost no more than their number.
    std::map<uint64_t, size_t> diskById;
    // Walking backwards writes the lowest index last, so the first of several disk records with
    // the same id wins.
    for (size_t di = db.disks.size(); di-- > 0;) diskById[db.disks[di].objectId] = di;
    for (size_t pi = db.partitions.size(); pi-- > 0;) {
        VblkPartition& p = db.partitions[pi];
        const auto d = diskById.find(p.diskId);
        p.disk = d == diskById.end() ? -1 : static_cast<int64_t>(d->second);
        // Partitions 0, 1 and 2 with the same parent give the chain 2, 1, 0, and BuildMembers
        // takes them in that order.
        db.partitionsOf[p.parentId].push_back(pi);
    }
    for (size_t ci = db.components.size(); ci-- > 0;) db.componentsOf[db.components[ci].parentId].push_back(ci);
    for (const VblkComponent& c : db.components) {
        const std::vector<size_t>& partitions = db.PartitionsOf(c);
        // The range test relies on the types being the consecutive values 1 to 3. One result is
        // pushed per component, so both lists share their indexes.
        bool complete = c.componentType >= kComponentStriped && c.componentType <= kComponentRaid5 && !partitions.empty();
        for (size_t i = 0; complete && i < partitions.size(); ++i) complete = db.partitions[partitions[i]].disk >= 0;
        db.componentComplete.push_back(complete);
    }
    return db;
}

const std::vector<size_t>& LdmDatabase::ComponentsOf(const VblkVolume& v) const {
    // Static because a reference to it is returned; an id without a chain gets this list and adds
    // no entry to the map.
    static const std::vector<size_t> kNone;
    const auto it = componentsOf.find(v.objectId);
    return it == componentsOf.end() ? kNone : it->second;
}

// The reference points into the map, so it holds only while the database lives and its chains stay
// unchanged.
const std::vector<size_t>& LdmDatabase::PartitionsOf(const VblkComponent& c) const {
    static const std::vector<size_t> kNone;
    const auto it = partitionsOf.find(c.objectId);
    return it == partitionsOf.end() ? kNone : it->second;
}

// Judges by the database alone: a disk record is enough, and whether that disk is attached shows
// later, in BuildMembers. One incomplete component rejects the volume, even when the other side of
// a mirror is whole.
bool IsCompleteVolume(const LdmDatabase& db, const VblkVolume& volume) {
    const std::vector<size_t>& components = db.ComponentsOf(volume);
    if ((volume.typeNumber != kVolumeGeneric && volume.typeNumber != kVolumeRaid5) || components.empty()) return false;
    for (size_t ci : components) {
        if (!db.componentComplete[ci]) return false;
    }
    return true;
}

// The table borrows the disk pointers, so the disks must outlive it. A null disk is left out
// without a log line.
LdmDiskTable ReadLdmDiskTable(const std::vector<CDiskDevice*>& disks) {
    LdmDiskTable table;
    for (CDiskDevice* disk : disks) {
        velta::Result<LdmPrivateHeader> header = ReadLdmPrivateHeader(disk);
        if (!header) {
            // Most disks hold no header; one that could not be read may have held it.
            if (disk != nullptr && velta::IsReadFailure(header.error()))
                LogInfo("Disk %d: the dynamic-disk private header cannot be read\r\n", disk->GetDiskNumber());
            continue;
        }
        LdmDisk entry;
        entry.disk = disk;
        entry.header = header.value();
        table.push_back(entry);
    }
    return table;
}

// The comparison includes the terminator, so a mere prefix does not match, and letter case counts.
// header is written only on a match.
CDiskDevice* FindDiskByGuid(const LdmDiskTable& disks, const char* guid, LdmPrivateHeader& header) {
    for (const LdmDisk& d : disks) {
        if (std::strncmp(d.header.diskId, guid, kDiskIdTextSize) == 0) {
            header = d.header;
            return d.disk;
        }
    }
    return nullptr;
}

std::vector<DynamicMember> BuildMembers(const LdmDatabase& db, const VblkComponent& component, const LdmDiskTable& disks) {
    std::vector<DynamicMember> members;
    for (size_t pi : db.PartitionsOf(component)) {
        // With a child count of 2 and the chain 2, 1, 0, partitions 2 and 1 are taken. A count of
        // kVblkNoNumber sets no limit in practice, and 0 gives an empty list.
        if (members.size() >= component.childCount) break;
        const VblkPartition& p = db.partitions[pi];
        DynamicMember m;
        m.partIndex = static_cast<int32_t>(p.partIndex);
        if (p.disk >= 0) std::memcpy(m.diskId, db.disks[static_cast<size_t>(p.disk)].diskId, kDiskIdTextSize - 1);
        m.volumeOffset = p.volumeOffset;
        m.sectorCount = p.size;
        LdmPrivateHeader header;
        m.disk = FindDiskByGuid(disks, m.diskId, header);
        // Partition starts count from the disk's logical start: 1000 with a logical start of 63
        // gives sector 1063. A member whose disk is not found stays in the list with a null disk,
        // which ComputeVolumeSize tests for.
        m.startSector = m.disk != nullptr ? p.start + header.logicalDiskStart : 0;
        members.push_back(m);
    }
    MergeSortMembers(members);
    return members;
}

// Uses at most the first two components of the chain; the second matters only for a mirror.
std::unique_ptr<IDynamicDevice> CreateDynamicVolumeDevice(const LdmDatabase& db, const VblkVolume& volume,
                                                          const LdmPrivateHeader& header,
                                                          const LdmDiskTable& disks) {
    const std::vector<size_t>& components = db.ComponentsOf(volume);
    if (components.empty()) return nullptr;
    const VblkComponent& first = db.components[components[0]];
    std::vector<DynamicMember> list1 = BuildMembers(db, first, disks), list2;
    const VblkComponent* second = components.size() > 1 ? &db.components[components[1]] : nullptr;
    if (second != nullptr) list2 = BuildMembers(db, *second, disks);

    uint32_t typeCode = 0;
    // The volume's type and child count come before the component's type, because a mirror may be
    // built from striped, spanned or simple sides.
    const bool mirror = volume.typeNumber == kVolumeGeneric && volume.childCount >= 2 && volume.childCount != kVblkNoNumber;
    if (volume.typeNumber == kVolumeRaid5) {
        typeCode = kDynamicRaid5;
    } else if (volume.typeNumber != kVolumeGeneric) {
        return nullptr;
    } else if (mirror) {
        typeCode = kDynamicMirror;
    } else if (first.componentType == kComponentStriped) {
        typeCode = kDynamicStriped;
    } else if (first.componentType == kComponentConcatenated) {
        // A concatenated component with 2 partitions makes a spanned volume, one with 1 a simple
        // volume; an unreadable count also falls to simple.
        typeCode = first.childCount >= 2 && first.childCount != kVblkNoNumber ? kDynamicSpanned : kDynamicSimple;
    } else if (first.componentType == kComponentRaid5) {
        typeCode = kDynamicRaid5;
    } else {
        return nullptr;
    }

    DynamicVolumeInfo info;
    std::memcpy(info.diskGroupName, header.diskGroupName, kDiskGroupNameSize - 1);
    std::memcpy(info.volumeName, volume.name, kDynamicVolumeNameSize - 1);
    // Must run before the switch, which moves list1 into the device.
    ComputeVolumeSize(info, volume, list1, typeCode);

    switch (typeCode) {
    case kDynamicMirror: {
        std::unique_ptr<IDynamicDevice> plex1 = CreatePlexDevice(first, info, std::move(list1));
        // A mirror with one component in the chain hands a null second side to Create.
        std::unique_ptr<IDynamicDevice> plex2 = second != nullptr ? CreatePlexDevice(*second, info, std::move(list2)) : nullptr;
        return CMirrorVolumeDevice::Create(info, std::move(plex1), std::move(plex2));
    }
    case kDynamicStriped:
        return CStripedVolumeDevice::Create(info, std::move(list1));
    case kDynamicSpanned:
        return CSpannedVolumeDevice::Create(info, std::move(list1));
    case kDynamicSimple:
        return CSimpleVolumeDevice::Create(info, std::move(list1));
    // Only kDynamicRaid5 is left here, as unknown types have already returned null.
    default:
        return CRaid5VolumeDevice::Create(info, std::move(list1));
    }
}

// records is not cleared, so earlier entries take part in the duplicate test and in the returned
// count. scratch is emptied and refilled with the non-null disks.
size_t BuildDynamicVolumeDevices(const std::vector<CDiskDevice*>& disks, std::vector<CDiskDevice*>& scratch,
                                 std::vector<DynamicVolumeRecord>& records) {
    scratch.clear();
    for (CDiskDevice* disk : disks) {
        if (disk != nullptr) scratch.push_back(disk);
    }
    const LdmDiskTable table = ReadLdmDiskTable(scratch);
    for (const LdmDisk& entry : table) {
        CDiskDevice* disk = entry.disk;
        const LdmPrivateHeader& header = entry.header;
        const velta::Result<std::vector<uint8_t>> data = ReadLdmDatabase(disk, header);
        if (!data) {
            LogInfo("Disk %d: the dynamic-disk database %s\r\n", disk->GetDiskNumber(),
                    velta::IsReadFailure(data.error()) ? "cannot be read" : "lies outside the disk");
            // A database that cannot be used does not stop the build; another disk of the group
            // may describe the same volumes.
            continue;
        }
        const LdmDatabase db = ParseLdmDatabase(data->data(), data->size());
        for (const VblkVolume& volume : db.volumes) {
            if (!IsCompleteVolume(db, volume)) continue;
            std::unique_ptr<IDynamicDevice> device = CreateDynamicVolumeDevice(db, volume, header, table);
            // The null test comes first because IsVolumeListed calls a method on the device.
            if (!device || IsVolumeListed(records, device.get())) continue;
            records.push_back(MakeDynamicVolumeRecord(std::move(device), volume));
        }
    }
    return records.size();
}
