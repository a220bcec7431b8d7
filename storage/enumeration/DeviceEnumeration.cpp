// Physical-disk collection, disk descriptions and lookups over device lists.
#include "DeviceEnumeration.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/Log.h"
#include "storage/device/IStorageDevice.h"

namespace {

// Builds the list of physical disks that other collectors work from, and answers questions about
// collected entries by drive letter or by shared sectors. Collection tries each disk number in
// turn, logs a row for every disk that opens, and keeps those within the size limit.
constexpr uint64_t kMaxDiskBytesHigh = 12800;  // in units of 2^32 bytes: 50 TiB
constexpr char kHyphens106[] =
    "----------------------------------------------------------------------------------------------------------\r\n";

}  // namespace

// The output is emptied first, so a null disk or a failed query leaves an empty string. A vendor
// that is empty or starts with "(" is left out of the text.
void DescribeDisk(CDiskDevice* disk, char* out, size_t outSize) {
    if (outSize == 0) return;
    out[0] = 0;
    DiskInfo info;
    if (disk == nullptr || !disk->GetDiskInfo(&info)) return;
    std::string text = info.vendor[0] != 0 && info.vendor[0] != '('
                           ? std::string(info.vendor) + "  " + info.product + "  " + info.busName
                           : std::string(info.product) + "  " + info.busName;
    // The description field holds 49 characters and its terminator.
    if (text.size() > kDiskDescriptionSize - 1) text.resize(kDiskDescriptionSize - 1);
    // A bus without a name (an image file) leaves the separator's blanks at the end, where no window should show them.
    while (!text.empty() && text.back() == ' ') text.pop_back();
    std::snprintf(out, outSize, "%s", text.c_str());
}

void CollectPhysicalDisks(DiskList& disks) {
    LogInfo("%s", kHyphens106);
    LogInfo("Disk    TotalSectors       Cylinders    Heads    Sectors/Track     DIskInfo");
    for (int n = 0; n < kMaxCollectedDisks; ++n) {
        auto disk = std::make_unique<CDiskDevice>(n);
        // A number that does not open is skipped rather than ending the loop, so gaps in the
        // numbering hide no later disk.
        if (!disk->IsOpen()) continue;
        DISK_GEOMETRY geometry{};
        disk->GetGeometry(&geometry);
        char description[kDiskDescriptionSize];
        DescribeDisk(disk.get(), description, sizeof description);
        const uint64_t total = disk->GetTotalSectors();
        LogInfo("%d  %16" PRId64 "  %10" PRId64 "  %10u   %16u   %30s", n, static_cast<int64_t>(total),
                static_cast<int64_t>(geometry.Cylinders), geometry.TracksPerCylinder, geometry.SectorsPerTrack, description);
        // total × bytes per sector ≤ 12800 × 2^32, compared without overflow.
        const unsigned __int128 bytes = static_cast<unsigned __int128>(total) * geometry.BytesPerSector;
        // With 512-byte sectors the limit is 107374182400 sectors, and a disk of exactly that size
        // is kept. A larger one is destroyed at the end of this pass, though its row is already
        // logged.
        if (bytes <= static_cast<unsigned __int128>(kMaxDiskBytesHigh) << 32) disks.push_back(std::move(disk));
    }
    LogInfo("%s", kHyphens106);
}

// Returns the first match, still owned by its list, or null; null entries are skipped.
DeviceListItem* FindVolumeByDriveLetter(const DeviceEntryList& volumes, char letter) {
    for (DeviceListItem* item : volumes) {
        if (item != nullptr && item->driveLetter == letter) return item;
    }
    return nullptr;
}

bool VolumesOverlap(const DeviceListItem& a, const DeviceListItem& b) {
    // The first extent without a disk ends an entry's list, so extents must be filled from the
    // front without gaps.
    for (size_t i = 0; i < kDeviceListMaxExtents && a.extents[i].disk != nullptr; ++i) {
        const DeviceExtent& x = a.extents[i];
        for (size_t j = 0; j < kDeviceListMaxExtents && b.extents[j].disk != nullptr; ++j) {
            const DeviceExtent& y = b.extents[j];
            if (x.disk->GetDiskNumber() != y.disk->GetDiskNumber()) continue;
            // Ranges exclude their end: sectors 0 to 99 and a run starting at 100 only touch,
            // since 100 < 0 + 100 is false.
            if (x.startSector < y.startSector + y.sectorCount && y.startSector < x.startSector + x.sectorCount) return true;
        }
    }
    return false;
}
