// MBR, extended boot records and GPT entry arrays, every entry sized against the disk and named by the probes.
#include "PartitionTable.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <set>

#include "CVolumeProbe.h"
#include "platform/ByteReader.h"
#include "platform/DriveLetters.h"
#include "storage/device/CDiskDevice.h"

namespace {

// The table of four 16-byte slots fills bytes 446 to 509 and ends right where the two signature
// bytes begin (446 + 4 * 16 = 510). An extended boot record has the same layout, so these offsets
// serve both. The slot's cylinder/head/sector addresses are not read; only the 32-bit sector
// fields count.
constexpr size_t kMbrEntriesOffset = 446;
constexpr size_t kMbrEntrySize = 16;
constexpr size_t kMbrEntryCount = 4;
constexpr size_t kEntryBootIndicator = 0;
constexpr size_t kEntryType = 4;
constexpr size_t kEntryFirstSector = 8;
constexpr size_t kEntrySectorCount = 12;
constexpr size_t kSignatureOffset = 510;
constexpr uint8_t kBootActive = 0x80;
constexpr uint8_t kTypeExtendedChs = 0x05;
constexpr uint8_t kTypeExtendedLba = 0x0F;
constexpr uint8_t kTypeLdm = 0x42;
constexpr uint8_t kTypeGptProtective = 0xEE;

// The entry array is taken at its usual place behind the GPT header, and the header itself is not
// read. With 512-byte sectors, 32 sectors hold 16384 bytes, which is exactly 128 entries of 128
// bytes; these values have to change together.
constexpr uint64_t kGptEntriesSector = 2;
constexpr uint64_t kGptEntrySectors = 32;
constexpr size_t kGptEntrySize = 128;
constexpr size_t kGptEntryCount = 128;
constexpr size_t kGptFirstLba = 32;
constexpr size_t kGptLastLba = 40;

// An allow list: a GPT entry whose type is not listed here is left out of the partition list.
const char* const kKnownGptTypes[] = {
    "024DEE41-33E7-11D3-9D69-0008C781F39F", "C12A7328-F81F-11D2-BA4B-00A0C93EC93B", "BC13C2FF-59E6-4262-A352-B275FD6F7172",
    "21686148-6449-6E6F-744E-656564454649", "D3BFE2DE-3DAF-11DF-BA40-E3A556D89593", "E75CAF8F-F680-4CEE-AFA3-B001E56EFC2D",
    "E3C9E316-0B5C-4DB8-817D-F92DF00215AE", "EBD0A0A2-B9E5-4433-87C0-68B6B72699C7", "DE94BBA4-06D1-4D40-A16A-BFD50179D6AC",
    "5808C8AA-7E8F-42E0-85D2-E1E90434CFB3", "AF9B60A0-1431-4F62-BC68-3311714A69AD", "37AFFC90-EF7D-4e96-91C3-2D7AE055B174",
    "BFBFAFE7-A34F-448A-9A5B-6213EB736C22", "F4019732-066E-4E12-8273-346C5641494F", "75894C1E-3AEB-11D3-B7C1-7B03A0000000",
    "E2A1E728-32E3-11D6-A682-7B03A0000000", "EBD0A0A2-B9E5-4433-87C0-68B6B72699C7", "A19D880F-05FC-4D3B-A006-743F0F84911E",
    "0657FD6D-A4AB-43C4-84E5-0933C84B4F4F", "E6D6D379-F507-44C2-A23C-238F2A3DF928", "8DA63339-0007-60C0-C436-083AC8230908",
    "0FC63DAF-8483-4772-8E79-3D69D8477DE4", "44479540-F297-41B2-9AF7-D131D5F0458A", "4F68BCE3-E8CD-4DB1-96E7-FBCAF984B709",
    "69DAD710-2CE4-4E3C-B16C-21A1D49ABED3", "B921B045-1DF0-41C3-AF44-4C6F280D3FAE", "3B8F8425-20E0-4F3B-907F-1A25A76F98E8",
    "933AC7E1-2EB4-4F13-B844-0E14E2AEF915", "83BD6B9D-7F41-11DC-BE0B-001560B84F0F", "516E7CB4-6ECF-11D6-8FF8-00022D09712B",
    "516E7CB5-6ECF-11D6-8FF8-00022D09712B", "516E7CB6-6ECF-11D6-8FF8-00022D09712B", "516E7CB8-6ECF-11D6-8FF8-00022D09712B",
    "516E7CBA-6ECF-11D6-8FF8-00022D09712B", "48465300-0000-11AA-AA11-00306543ECAC", "55465300-0000-11AA-AA11-00306543ECAC",
    "52414944-0000-11AA-AA11-00306543ECAC", "52414944-5F4F-11AA-AA11-00306543ECAC", "426F6F74-0000-11AA-AA11-00306543ECAC",
    "4C616265-6C00-11AA-AA11-00306543ECAC", "5265636F-7665-11AA-AA11-00306543ECAC", "FE3A2A5D-4F32-41A7-B725-ACCC3285A309",
    "3CB8E202-3B7E-47DD-8A3C-7FF2A13CFCEC", "CAB6E88E-ABF3-4102-A07A-D4BB9BE3C1D3", "2E0A753D-9E48-43B0-8337-B15192CB1B5E",
    "49F48D32-B10E-11DC-B99B-0019D1879648", "49F48D5A-B10E-11DC-B99B-0019D1879648", "49F48D82-B10E-11DC-B99B-0019D1879648",
    "49F48DAA-B10E-11DC-B99B-0019D1879648", "2DB519C4-B10F-11DC-B99B-0019D1879648", "2DB519EC-B10F-11DC-B99B-0019D1879648",
    "6A82CB45-1DD2-11B2-99A6-080020736631", "6A85CF4D-1DD2-11B2-99A6-080020736631", "6A87C46F-1DD2-11B2-99A6-080020736631",
    "6A8B642B-1DD2-11B2-99A6-080020736631", "6A898CC3-1DD2-11B2-99A6-080020736631", "6A8EF2E9-1DD2-11B2-99A6-080020736631",
    "6A90BA39-1DD2-11B2-99A6-080020736631", "6A9283A5-1DD2-11B2-99A6-080020736631", "6A945A3B-1DD2-11B2-99A6-080020736631",
    "6A9630D1-1DD2-11B2-99A6-080020736631", "6A980767-1DD2-11B2-99A6-080020736631", "6A96237F-1DD2-11B2-99A6-080020736631",
    "6A8D2AC7-1DD2-11B2-99A6-080020736631",
};
// Pins the length of the list, so adding or removing a type means changing this number as well.
static_assert(sizeof kKnownGptTypes / sizeof kKnownGptTypes[0] == 64);

bool HasSignature(const uint8_t* sector) { return sector[kSignatureOffset] == 0x55 && sector[kSignatureOffset + 1] == 0xAA; }

// The signature alone does not prove a partition table, since a volume's boot sector ends in the
// same two bytes. There the bytes at 446, 462, 478 and 494 are usually boot code or text, so a
// value other than 0 or 0x80 in one of them rejects the sector.
bool PassesBootFlags(const uint8_t* sector) {
    for (size_t i = 0; i < kMbrEntryCount; ++i) {
        const uint8_t flag = sector[kMbrEntriesOffset + i * kMbrEntrySize + kEntryBootIndicator];
        if (flag != 0 && flag != kBootActive) return false;
    }
    return true;
}

struct MbrEntry {
    uint8_t type;
    uint32_t firstSector;
    uint32_t sectorCount;
    bool empty;
};

// An entry is empty only when all 16 bytes are zero. One with type 0 but a start or a count set is
// not empty, and the parsers treat it as a partition.
MbrEntry EntryAt(const uint8_t* sector, size_t index) {
    const uint8_t* e = sector + kMbrEntriesOffset + index * kMbrEntrySize;
    velta::ByteReader r(e, kMbrEntrySize);
    MbrEntry entry{r.u8(kEntryType), r.le32(kEntryFirstSector), r.le32(kEntrySectorCount), true};
    for (size_t i = 0; i < kMbrEntrySize; ++i) entry.empty = entry.empty && e[i] == 0;
    return entry;
}

bool IsExtended(uint8_t type) { return type == kTypeExtendedChs || type == kTypeExtendedLba; }

bool ReadSector0(IStorageDevice* disk, uint8_t* sector) { return disk != nullptr && disk->ReadSectors(sector, 0, 1); }

// Compares starts only, not lengths. The list grows while a table is parsed, so of two entries
// with the same start the first one is kept.
bool StartsAt(const PartitionList& list, uint64_t sector) {
    for (const PartitionRecord& r : list) {
        if (r.startSector == sector) return true;
    }
    return false;
}

// Sizes an entry against the disk and its probe, and appends it. Counts are signed: a start past the disk or a
// last sector before the first gives a count that is not positive, and the entry is dropped. An entry that starts
// where a listed volume starts is that volume again: a floppy's boot sector written by mformat carries an entry
// for itself, at sector 0 over the whole disk.
void AddSizedPartition(IStorageDevice* disk, uint64_t startSector, uint64_t tableCount, bool tableCountNegative,
                       PartitionList& list) {
    const uint64_t total = disk->GetTotalSectors();
    // This test also keeps total - startSector below from wrapping around.
    if (startSector >= total || StartsAt(list, startSector)) return;
    uint64_t count = tableCount;
    // A zero, negative or overlong count becomes the rest of the disk. On a disk of 1000 sectors,
    // an entry at 900 with a count of 200 gets 100.
    if (tableCountNegative || count == 0 || count > total - startSector) count = total - startSector;

    PartitionRecord record;
    const VolumeProbeList probes = ProbeVolumes(disk, startSector);
    if (IVolume* volume = FirstRecognizedVolume(probes); volume != nullptr && volume->GetFsType() != kFsUnknown) {
        const uint64_t probeTotal = volume->GetTotalSectors();
        // The file system's own size wins over the table's, whether smaller or larger, as long as
        // it is less than the rest of the disk. In the example above, a volume that gives 40
        // sectors is listed with 40; one that gives 0 or 100 and more leaves the count at 100.
        if (probeTotal != 0 && probeTotal < total - startSector) count = probeTotal;
        record.fileSystemType = volume->GetFsType();
        volume->CopyLabel(record.label, kVolumeLabelSize);
        // Terminates the label even when the volume's name fills the whole buffer.
        record.label[kVolumeLabelSize - 1] = 0;
    }
    record.startSector = startSector;
    record.sectorCount = count;
    record.partition = std::make_unique<CBasicPartitionDevice>(disk, startSector, count);
    list.push_back(std::move(record));
}

}  // namespace

// Any of the four slots is enough, and the boot signature is not asked for. A disk that is null or
// can't be read gives false.
bool HasLdmPartitionType(IStorageDevice* disk) {
    uint8_t sector[kSectorSize];
    if (!ReadSector0(disk, sector)) return false;
    for (size_t i = 0; i < kMbrEntryCount; ++i) {
        if (EntryAt(sector, i).type == kTypeLdm) return true;
    }
    return false;
}

// Only the first slot is looked at, so a table that has the 0xEE entry in a later slot does not
// count as protective.
bool IsProtectiveMbr(IStorageDevice* disk) {
    uint8_t sector[kSectorSize];
    return ReadSector0(disk, sector) && HasSignature(sector) && EntryAt(sector, 0).type == kTypeGptProtective;
}

// Handles a disk that carries a file system from sector 0. The volume's size is replaced by the
// disk's when it is zero or larger than the disk; a disk that reports no sectors adds nothing.
bool AddWholeDiskVolume(IStorageDevice* disk, PartitionList& list) {
    if (disk == nullptr) return false;
    const VolumeProbeList probes = ProbeVolumes(disk, 0);
    IVolume* volume = FirstRecognizedVolume(probes);
    if (volume == nullptr || volume->GetFsType() == kFsUnknown) return false;
    const uint64_t total = disk->GetTotalSectors();
    uint64_t count = volume->GetTotalSectors();
    if (count > total || count == 0) count = total;
    if (count == 0) return false;
    PartitionRecord record;
    record.sectorCount = count;
    record.fileSystemType = volume->GetFsType();
    volume->CopyLabel(record.label, kVolumeLabelSize);
    record.label[kVolumeLabelSize - 1] = 0;
    record.partition = std::make_unique<CBasicPartitionDevice>(disk, 0, count);
    list.push_back(std::move(record));
    return true;
}

// The result tells whether an entry was met, not whether one was added: AddSizedPartition may
// still drop it as a duplicate or as starting past the end. A LDM entry alone leaves it false.
// Errors are kept for a sector 0 that can't be read or is no partition table.
velta::Result<bool> ParseMbrPartitions(IStorageDevice* disk, PartitionList& list) {
    uint8_t sector[kSectorSize];
    if (!ReadSector0(disk, sector)) return velta::ParseError::ReadFailure;
    if (!HasSignature(sector) || !PassesBootFlags(sector)) return velta::ParseError::BadSignature;
    bool met = false;
    for (size_t i = 0; i < kMbrEntryCount; ++i) {
        const MbrEntry e = EntryAt(sector, i);
        if (e.empty || e.type == kTypeLdm) continue;
        if (IsExtended(e.type)) {
            // The call stands before "|| met" so that it runs even when an earlier entry has
            // already set met; the other way round, the logical partitions would be skipped.
            met = ParseExtendedPartitions(disk, e.firstSector, static_cast<uint64_t>(e.firstSector) + e.sectorCount,
                                          e.firstSector, list) || met;
            continue;
        }
        met = true;
        AddSizedPartition(disk, e.firstSector, e.sectorCount, false, list);
    }
    return met;
}

// The chain is walked with an explicit stack in the order a recursive walk takes, and an EBR already visited is
// never read again, so a chain that loops ends even when it lists no logical partition.
bool ParseExtendedPartitions(IStorageDevice* disk, uint64_t extendedStart, uint64_t /*extendedEnd*/, uint64_t ebrSector,
                             PartitionList& list) {
    struct Frame {
        uint64_t ebr;
        uint8_t sector[kSectorSize];
        size_t next;
    };
    if (disk == nullptr) return false;
    std::set<uint64_t> visited;
    std::vector<std::unique_ptr<Frame>> stack;
    bool met = false;

    auto push = [&](uint64_t sectorNumber) {
        // Marked before the read, so a sector that failed or was no boot record is not tried again
        // either.
        if (!visited.insert(sectorNumber).second) return;
        auto frame = std::make_unique<Frame>();
        frame->ebr = sectorNumber;
        frame->next = 0;
        if (!disk->ReadSectors(frame->sector, sectorNumber, 1) || !HasSignature(frame->sector) ||
            !PassesBootFlags(frame->sector)) {
            return;
        }
        stack.push_back(std::move(frame));
    };

    push(ebrSector);
    while (!stack.empty()) {
        Frame& top = *stack.back();
        if (top.next >= kMbrEntryCount) {
            stack.pop_back();
            continue;
        }
        // The index moves on before a link is followed, so this record resumes at its next slot
        // once the linked ones are done. Frames live on the heap, which keeps top valid when push
        // makes the stack grow.
        const MbrEntry e = EntryAt(top.sector, top.next++);
        if (e.empty) continue;
        if (StartsAt(list, top.ebr + e.firstSector)) {
            // Ends this record only: the next pass pops it and goes on with the one below.
            top.next = kMbrEntryCount;
            continue;
        }
        if (IsExtended(e.type)) {
            // Links count from the start of the whole extended partition, logical partitions from
            // their own boot record. With the extended partition at 2048, a link of 10000 leads to
            // the record at 12048, and an entry of 63 there starts at 12111.
            push(extendedStart + e.firstSector);
            continue;
        }
        if (e.type == kTypeLdm) continue;
        met = true;
        AddSizedPartition(disk, top.ebr + e.firstSector, e.sectorCount, false, list);
    }
    return met;
}

bool IsKnownGptPartitionType(const uint8_t* g) {
    velta::ByteReader r(g, 16);
    char text[40];
    // The first three GUID fields are stored little-endian and the last eight bytes in printed
    // order, hence the mix of reads. The text takes 36 characters and a terminator.
    std::snprintf(text, sizeof text, "%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X", r.le32(0), r.le16(4), r.le16(6), g[8],
                  g[9], g[10], g[11], g[12], g[13], g[14], g[15]);
    for (const char* known : kKnownGptTypes) {
        if (std::strcmp(known, text) == 0) return true;
    }
    return false;
}

// Returns the size of the whole list, including records that were there before the call; a null
// disk gives that size too, not an error.
velta::Result<size_t> ParseGptPartitions(IStorageDevice* disk, PartitionList& list) {
    if (disk == nullptr) return list.size();
    std::vector<uint8_t> entries(kGptEntrySectors * kSectorSize);
    if (!disk->ReadSectors(entries.data(), kGptEntriesSector, kGptEntrySectors)) return velta::ParseError::ReadFailure;
    for (size_t i = 0; i < kGptEntryCount; ++i) {
        const uint8_t* e = entries.data() + i * kGptEntrySize;
        if (!IsKnownGptPartitionType(e)) continue;
        velta::ByteReader r(e, kGptEntrySize);
        const uint64_t first = r.le64(kGptFirstLba), last = r.le64(kGptLastLba);
        const bool negative = last < first;
        // The last sector is inclusive: 2048 to 4095 makes 2048 sectors. A last sector before the
        // first would wrap, so it is passed as 0 with the flag set.
        AddSizedPartition(disk, first, negative ? 0 : last - first + 1, negative, list);
    }
    return list.size();
}

// Looks letters up by disk number and start sector, so it has to run after the list is filled.
// Without an open disk or a valid number the records keep the letters they have.
void AssignDriveLettersFromLayout(CDiskDevice* disk, PartitionList& list) {
    if (disk == nullptr || !disk->IsOpen()) return;
    const int diskNumber = disk->GetDiskNumber();
    if (diskNumber < 0) return;
    for (PartitionRecord& record : list) record.driveLetter = velta::DriveLetterOfVolume(diskNumber, record.startSector);
}

char FindDynamicVolumeDriveLetter(const char* /*volumeName*/, const char* /*diskGroupFolder*/) { return 0; }

char GetVolumeDriveLetter(const uint8_t* /*guid*/) { return 0; }
