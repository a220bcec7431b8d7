// Saves the partitions the lost-partition search found on a disk, with the one the user selected, and reads them
// back with new partition windows over the disk.
#include <algorithm>
#include <cstring>

#include "SearchStateSections.h"
#include "engine/scanstate/ScanStateSections.h"
#include "platform/ByteReader.h"
#include "platform/CheckedMath.h"
#include "platform/Log.h"
#include "storage/device/CBasicPartitionDevice.h"

namespace {

// Each partition becomes a fixed 76-byte little-endian record, and the section holds a 32-bit
// count, the records and then the index of the selected one. Device objects cannot be stored, so
// only a window's start and length are kept, and loading builds a new window over the disk it is
// given. The offsets below are shared by the encoder and the decoder, which keeps both directions
// in step.
constexpr size_t kStart = 0;
constexpr size_t kSectors = 8;
constexpr size_t kLabel = 16;
constexpr size_t kFileSystemType = 56;
constexpr size_t kDeviceStart = 60;
constexpr size_t kDeviceSectors = 68;
// Ties the last field to the record size: 68 + 8 = 76. A field added at the end without raising
// the size stops the build.
static_assert(kDeviceSectors + 8 == kStoredDiskPartitionSize);
// The label fills bytes 16 to 55, so a change of its length has to move the fields after it.
static_assert(kLabel + kStoredDiskPartitionLabel == kFileSystemType);

// Plain values only, so a record can be decoded and judged before any device or list entry is made
// for it.
struct StoredPartition {
    uint64_t start = 0;
    uint64_t sectors = 0;
    char label[kStoredDiskPartitionLabel] = {};
    uint32_t fileSystemType = 0;
    uint64_t deviceStart = 0;
    uint64_t deviceSectors = 0;
};

void EncodePartition(const FoundPartition& record, uint8_t out[kStoredDiskPartitionSize]) {
    velta::ByteWriter w(out, kStoredDiskPartitionSize);
    w.le64(kStart, record.start);
    w.le64(kSectors, record.sectors);
    w.bytes(kLabel, record.label, kStoredDiskPartitionLabel);
    w.le32(kFileSystemType, record.fileSystemType);
    CBasicPartitionDevice* device = record.partitionDevice;
    // A partition without a device is stored with zero for both window fields, which keeps the
    // record length fixed.
    w.le64(kDeviceStart, device != nullptr ? device->GetStartSector() : 0);
    w.le64(kDeviceSectors, device != nullptr ? device->GetTotalSectors() : 0);
}

StoredPartition DecodePartition(const uint8_t in[kStoredDiskPartitionSize]) {
    velta::ByteReader r(in, kStoredDiskPartitionSize);
    StoredPartition p;
    p.start = r.le64(kStart);
    p.sectors = r.le64(kSectors);
    std::memcpy(p.label, in + kLabel, kStoredDiskPartitionLabel);
    p.fileSystemType = r.le32(kFileSystemType);
    p.deviceStart = r.le64(kDeviceStart);
    p.deviceSectors = r.le64(kDeviceSectors);
    return p;
}

// A window that starts past the disk, or whose end cannot be named, reads nothing of it.
CBasicPartitionDevice* MakeWindow(IStorageDevice* disk, uint64_t start, uint64_t sectors) {
    // On a disk of 1000 sectors a start of 1000 is refused, while 999 with 50 sectors passes,
    // because the end is checked for overflow and not against the disk's size.
    if (disk == nullptr || start >= disk->GetTotalSectors() || !velta::CheckedAdd(start, sectors)) return nullptr;
    return new CBasicPartitionDevice(disk, start, sectors);
}

}  // namespace

bool SaveDiskPartitionList(IRSData* stream, const FoundPartitionList& list, const FoundPartition* selected) {
    if (stream == nullptr || !stream->OpenSection(&kDiskPartitionSection)) return false;
    rdf::PutU32(stream, static_cast<uint32_t>(list.size()));
    // Stays at this marker when nothing is selected or the selected partition is not in the list.
    uint32_t selectedIndex = kNoSelectedPartition;
    for (size_t i = 0; i < list.size(); ++i) {
        // Compares addresses, not contents, so the caller must pass a pointer taken from this same
        // list; two partitions with equal fields stay distinct.
        if (selected != nullptr && list[i].get() == selected && selectedIndex == kNoSelectedPartition)
            selectedIndex = static_cast<uint32_t>(i);
        uint8_t raw[kStoredDiskPartitionSize];
        EncodePartition(*list[i], raw);
        stream->Write(raw, kStoredDiskPartitionSize);
    }
    // Written after the records, so the loader has to read every record, even one it drops, before
    // it reaches the index.
    rdf::PutU32(stream, selectedIndex);
    stream->CloseSection();
    return true;
}

bool LoadDiskPartitionList(FoundPartitionList& list, FoundPartition*& selected, IStorageDevice* disk, IRSData* stream) {
    // Both outputs are reset first, so a null stream leaves an empty list and no stale selection.
    list.clear();
    selected = nullptr;
    if (stream == nullptr) return false;
    try {
        stream->OpenSection(&kDiskPartitionSection);
        const uint32_t count = rdf::GetU32(stream);
        // With 760 readable bytes a count of 10 passes and 11 throws, before the loop starts.
        if (count > stream->GetReadableBound() / kStoredDiskPartitionSize) throw CRSException(kRdfErrorShortData);
        for (uint32_t i = 0; i < count; ++i) {
            uint8_t raw[kStoredDiskPartitionSize];
            stream->Read(raw, kStoredDiskPartitionSize);
            const StoredPartition stored = DecodePartition(raw);
            CBasicPartitionDevice* window = MakeWindow(disk, stored.deviceStart, stored.deviceSectors);
            // A record whose window cannot be made is left out and loading goes on; with a null
            // disk that applies to every record.
            if (window == nullptr) continue;
            // Owned from the start, so an exception before push_back completes still frees the
            // record through its deleter.
            std::unique_ptr<FoundPartition, FoundPartitionDeleter> record(new FoundPartition);
            record->partitionDevice = window;
            record->start = stored.start;
            record->sectors = stored.sectors;
            record->fileSystemType = stored.fileSystemType;
            std::memcpy(record->label, stored.label, kStoredDiskPartitionLabel);
            list.push_back(std::move(record));
        }
        // The position counts in the loaded list; one outside it (0xFFFFFFFF among them) selects nothing.
        const uint32_t index = rdf::GetU32(stream);
        if (index < list.size()) selected = list[index].get();
        stream->CloseSection();
    } catch (const IRSException& e) {
        ReleaseTrace("RS Exception:%d\n", e.GetErrorCode());
        // The selection points into the list, so it is dropped along with the entries; the caller
        // gets the exception with both outputs empty.
        selected = nullptr;
        list.clear();
        throw;
    }
    return true;
}
