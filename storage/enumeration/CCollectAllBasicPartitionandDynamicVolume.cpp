// Turns the disk list into device-list entries: basic volumes, then dynamic volumes, then floppy drives, sorted.
#include "CCollectAllBasicPartitionandDynamicVolume.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <string>

#include "CCollectFloppyDiskDevice.h"
#include "platform/DriveLetters.h"
#include "platform/Log.h"
#include "storage/device/CBasicPartitionDevice.h"
#include "storage/util/CElapsedTimeTrace.h"

namespace {

// Splits the disks by sector size, reads basic and dynamic volumes from those whose partitions it
// can read, and gives letters over both kinds together. The collect steps then move each volume's
// device out of its record into a new list entry and clear the records. That fixes the order:
// letters come after all reading, and before collecting, which copies the letter into the entry.
// Disks of other sector sizes become one raw entry each, floppy drives are added by their own
// collector, and sorting comes last because it arranges the whole list.
constexpr uint64_t kMaxDynamicBytesHigh = 25600;  // in units of 2^32 bytes: 100 TiB
constexpr uint32_t kBusUsb = 7;

// Used for the log only: a zero printed with %c would put a string terminator in the middle of the
// line.
char LetterOrStar(char letter) { return letter != 0 ? letter : '*'; }

}  // namespace

void CCollectAllBasicPartitionandDynamicVolume::CollectAllBasicPartitionandDynamicVolume(DeviceList& volumes, DiskList& disks) {
    CElapsedTimeTrace trace("CCollectAllBasicPartitionandDynamicVolume::CollectAllBasicPartitionandDynamicVolume");
    // With no disks nothing at all is added, floppy drives included.
    if (disks.empty()) return;
    // A drive of other than 512-byte sectors has its tables in its own unit, which every read here misplaces: it is
    // listed whole, to be carved.
    std::vector<CDiskDevice*> readable, rawOnly;
    for (CDiskDevice* disk : disks) {
        // The conditional picks one of the two vectors themselves, not a copy, so push_back fills
        // the real list. Null disks end up in neither, which lets the later steps use each pointer
        // unchecked.
        if (disk != nullptr) (ReadsPartitionsOfSectorSize(disk->GetLogicalSectorSize()) ? readable : rawOnly).push_back(disk);
    }
    // Letters follow disk number and start sector over basic and dynamic volumes alike, so both are read before
    // any entry is made.
    DiskPartitions basic = ReadBasicPartitions(readable);
    std::vector<DynamicVolumeRecord> dynamic;
    std::vector<CDiskDevice*> scratch;
    BuildDynamicVolumeDevices(readable, scratch, dynamic);
    AssignLetters(basic, dynamic);
    CollectBasicVolumes(volumes, basic);
    CollectDynamicVolumes(volumes, dynamic);
    CollectRawOnlyDisks(volumes, rawOnly);
    CCollectFloppyDiskDevice().CollectFloppyDiskDevice(volumes);
    sort(volumes);
}

// Gives one pair per disk that yielded records, in disk order; a disk without any is left out, so
// later loops never meet an empty record list.
CCollectAllBasicPartitionandDynamicVolume::DiskPartitions CCollectAllBasicPartitionandDynamicVolume::ReadBasicPartitions(
    const std::vector<CDiskDevice*>& disks) {
    DiskPartitions result;
    for (CDiskDevice* disk : disks) {
        PartitionList records;
        // LDM marks a dynamic disk; its volumes are the business of BuildDynamicVolumeDevices and
        // must not be listed as basic partitions too.
        if (HasLdmPartitionType(disk)) continue;
        // A protective MBR only covers a GPT disk against tools that know no GPT, so its entry is
        // not taken for a partition and the GPT is parsed instead.
        if (IsProtectiveMbr(disk)) {
            if (!ParseGptPartitions(disk, records))
                LogInfo("Disk %d: the GPT partition entries cannot be read\r\n", disk->GetDiskNumber());
        } else {
            // A volume found here keeps records from being empty, which silences the message about
            // a missing table further down.
            AddWholeDiskVolume(disk, records);
            const velta::Result<bool> mbr = ParseMbrPartitions(disk, records);
            // A disk that is one volume has no table, which is no fault; a sector 0 that cannot be read is.
            if (!mbr && velta::IsReadFailure(mbr.error()))
                LogInfo("Disk %d: sector 0 cannot be read, no partition listed\r\n", disk->GetDiskNumber());
            else if (!mbr && records.empty())
                LogInfo("Disk %d: no partition table and no volume at sector 0\r\n", disk->GetDiskNumber());
        }
        // Records are kept even when parsing reported a failure, so whatever was found before it
        // is still listed.
        if (!records.empty()) result.emplace_back(disk, std::move(records));
    }
    return result;
}

// Works in two passes: the first gathers the positions of all volumes, the second asks for
// letters. Asking within the first pass would answer from a layout that lacks the volumes still to
// come.
void CCollectAllBasicPartitionandDynamicVolume::AssignLetters(DiskPartitions& basic, std::vector<DynamicVolumeRecord>& dynamic) {
    std::vector<velta::VolumeLocation> layout;
    for (auto& [disk, records] : basic) {
        for (const PartitionRecord& r : records) {
            layout.push_back({disk->GetDiskNumber(), r.startSector, velta::PartitionDevicePath(disk->GetDevicePath(), r.startSector)});
        }
    }
    for (const DynamicVolumeRecord& r : dynamic) {
        std::vector<const DynamicMember*> members;
        r.device->GetMembers(members);
        // One member on a disk that is not dynamic keeps the whole volume out of the layout; it is
        // still asked for a letter at the end.
        bool allDynamic = true;
        for (const DynamicMember* m : members) allDynamic = allDynamic && IsDynamicDisk(m->disk);
        if (!allDynamic) continue;
        for (const DynamicMember* m : members) {
            if (m->disk == nullptr) continue;
            // A volume takes one place however many disks it spans, that of its first member with
            // a disk. A volume on disks 1 and 2 is placed on disk 1; a second entry would count it
            // twice.
            layout.push_back({m->disk->GetDiskNumber(), m->startSector, {}});
            break;
        }
    }
    // Has to come before both loops below, which look letters up in this layout.
    velta::SetVolumeLetterLayout(std::move(layout));
    for (auto& [disk, records] : basic) AssignDriveLettersFromLayout(disk, records);
    for (DynamicVolumeRecord& r : dynamic) r.driveLetter = DynamicVolumeDriveLetter(r.device.get(), r.volumeGuid);
}

void CCollectAllBasicPartitionandDynamicVolume::CollectBasicVolumes(DeviceList& volumes, DiskPartitions& basic) {
    LogInfo("-----------------------------begin collect basic volume-----------------------------------");
    LogInfo("DriverLetter   FileSystem  StartSector     TotalSectors     ParentDisk: Disk      VolumeLabel\r\n");
    for (auto& [disk, records] : basic) {
        DiskInfo info;
        disk->GetDiskInfo(&info);
        char description[kDiskDescriptionSize];
        DescribeDisk(disk, description, sizeof description);
        for (PartitionRecord& r : records) {
            if (!r.partition) continue;
            OwnedDeviceEntry item(new DeviceListItem);
            item->kind = kDeviceEntryVolume;
            // release hands the device to the entry and leaves the record's pointer null, so
            // clearing the records later does not free a listed device. The record's other fields
            // stay valid for the log line.
            item->device = r.partition.release();
            item->fileSystemType = r.fileSystemType;
            item->driveLetter = r.driveLetter;
            // Copies the full kDeviceLabelSize bytes whatever the label's length, so the record's
            // label field must not be smaller than that.
            std::memcpy(item->label, r.label, kDeviceLabelSize);
            item->usb = info.busType == kBusUsb ? 1 : 0;
            item->extents[0] = {r.startSector, r.sectorCount, disk};
            std::snprintf(item->description, sizeof item->description, "%s", description);
            volumes.push_back(std::move(item));
            LogInfo("%c  %16s  %16" PRId64 "  %16" PRId64 "  %16d  %20s\r\n", LetterOrStar(r.driveLetter),
                    FileSystemTypeName(r.fileSystemType), static_cast<int64_t>(r.startSector), static_cast<int64_t>(r.sectorCount),
                    disk->GetDiskNumber(), r.label);
        }
    }
    basic.clear();
    LogInfo("-----------------------------end collect basic volume-----------------------------------\r\n");
}

void CCollectAllBasicPartitionandDynamicVolume::CollectDynamicVolumes(DeviceList& volumes, std::vector<DynamicVolumeRecord>& dynamic) {
    LogInfo("-----------------------------begin collect dynamic volume-----------------------------------");
    LogInfo("DriverLetter   FileSystem   DynamicVolumeType   TotalSectors       VolumeLabel      ParentDiskInfo\r\n");
    for (DynamicVolumeRecord& r : dynamic) {
        if (!r.device) continue;
        // Multiplied in 128 bits because a sector count of 2^55 or more would overflow 64 bits and
        // could pass the limit as a small number.
        const unsigned __int128 bytes = static_cast<unsigned __int128>(r.device->GetTotalSectors()) * kSectorSize;
        // A volume of exactly the limit is still listed. A larger one is skipped with its device
        // left in the record, and goes when the records are cleared.
        if (bytes > static_cast<unsigned __int128>(kMaxDynamicBytesHigh) << 32) continue;
        OwnedDeviceEntry item(new DeviceListItem);
        item->kind = kDeviceEntryVolume;
        item->dynamic = 1;
        item->fileSystemType = r.fileSystemType;
        std::memcpy(item->label, r.label, kDeviceLabelSize);
        item->driveLetter = r.driveLetter;
        std::vector<const DynamicMember*> members;
        r.device->GetMembers(members);
        size_t extent = 0, used = 0;
        for (const DynamicMember* m : members) {
            // Members without a disk leave no gap, as extent moves on only when one is stored.
            // Members past the extent limit are missing from the description as well.
            if (m->disk == nullptr || extent >= kDeviceListMaxExtents) continue;
            item->extents[extent++] = {m->startSector, m->sectorCount, m->disk};
            char line[kDiskDescriptionSize];
            DescribeDisk(m->disk, line, sizeof line);
            // Member lines that no longer fit are cut.
            const int wrote = std::snprintf(item->description + used, sizeof item->description - used, "%s\n", line);
            // snprintf returns the length it wanted, not what it wrote, so used is held at the
            // terminator's place. In a buffer of 10 with 6 used, a line of 8 gives 9, not 14; the
            // next call then has one byte and writes just the terminator. Without the limit the
            // remaining size would wrap to a huge value.
            if (wrote > 0) used = std::min(sizeof item->description - 1, used + static_cast<size_t>(wrote));
        }
        // Takes off the newline after the last member line; if the text was cut, its last
        // character goes instead.
        if (used > 2) item->description[used - 1] = 0;
        // Has to be asked before release empties r.device.
        const char* typeName = VolumeTypeName(r.device->GetVolumeType());
        item->device = r.device.release();
        // item is empty once moved into the list, so the log line reaches the entry through this
        // plain pointer.
        const DeviceListItem* listed = item.get();
        volumes.push_back(std::move(item));
        LogInfo("%c  %16s  %16s  %16" PRId64 "  %20s  %50s\r\n", LetterOrStar(listed->driveLetter), FileSystemTypeName(r.fileSystemType),
                typeName != nullptr ? typeName : "UNKNOWN", static_cast<int64_t>(r.totalSectors), r.label, listed->description);
    }
    dynamic.clear();
    LogInfo("-----------------------------end collect dynamic volume-------------------------------------\r\n");
}

void CCollectAllBasicPartitionandDynamicVolume::CollectRawOnlyDisks(DeviceList& volumes, const std::vector<CDiskDevice*>& disks) {
    for (CDiskDevice* disk : disks) {
        const uint64_t total = disk->GetTotalSectors();
        // A drive that reports no sectors has nothing to carve and gets no entry.
        if (total == 0) continue;
        const std::string note = SectorSizeNote(disk->GetLogicalSectorSize());
        OwnedDeviceEntry item(new DeviceListItem);
        item->kind = kDeviceEntryVolume;
        // Counted in 512-byte sectors like every device, so carving covers the whole drive.
        item->device = new CBasicPartitionDevice(disk, 0, total);
        item->fileSystemType = kFsRaw;
        DiskInfo info;
        // info counts only if GetDiskInfo succeeded; otherwise the drive is listed as not USB.
        item->usb = disk->GetDiskInfo(&info) && info.busType == kBusUsb ? 1 : 0;
        item->extents[0] = {0, total, disk};
        char description[kDiskDescriptionSize];
        DescribeDisk(disk, description, sizeof description);
        // The newline is added only after a description, so that the note does not follow a blank
        // line.
        std::snprintf(item->description, sizeof item->description, "%s%s%s", description, description[0] != 0 ? "\n" : "",
                      note.c_str());
        volumes.push_back(std::move(item));
        LogInfo("Disk %d: %s\r\n", disk->GetDiskNumber(), note.c_str());
    }
}

// Orders by drive letter and puts entries without one last. The sort is stable, so entries with
// the same letter, or with none, keep the order they were collected in: basic, dynamic, raw,
// floppy.
void CCollectAllBasicPartitionandDynamicVolume::sort(DeviceList& volumes) {
    CElapsedTimeTrace trace("CCollectAllBasicPartitionandDynamicVolume::sort");
    volumes.Permute([&volumes](auto begin, auto end) {
        std::stable_sort(begin, end, [](const DeviceListItem* a, const DeviceListItem* b) {
            return static_cast<signed char>(a->driveLetter) < static_cast<signed char>(b->driveLetter);
        });
        // A letter of zero sorts ahead of real ones, so such entries are moved from front to back
        // one at a time, which keeps their order. Letters D, 0, C, 0 sort to 0, 0, C, D and end as
        // C, D, 0, 0 after two moves. The bound on moves ends the loop when no entry has a letter;
        // the list has then gone full circle and is unchanged.
        for (size_t moves = 0; moves < volumes.size() && !volumes.empty() && volumes.front()->driveLetter == 0; ++moves) {
            std::rotate(begin, begin + 1, end);
        }
    });
}
