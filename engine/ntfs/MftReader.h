// Finds a volume's own $MFT from its boot sector and reads the master file table chunk by chunk.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

#include "MftLocation.h"
#include "NTFSRunList.h"
#include "platform/Result.h"

class CNTFSDBR;
class IStorageDevice;

// One attempt: the $MFT record at sector must check and be named "$MFT"; its runs come from the base record and,
// when it has an attribute list, from the extension records the runs found so far can place. A read failure when
// the record cannot be read.
velta::Status LoadMftLocationAt(IStorageDevice* device, int64_t sector, uint32_t sectorsPerRecord, uint32_t sectorsPerCluster,
                       int64_t partitionStart, MftLocation& location);
// The $MFT through its cluster number, else through the $MFTMirr's; when both fail, why the mirror did.
velta::Status LocateMft(IStorageDevice* device, const CNTFSDBR& boot, int64_t partitionStart, MftLocation& location);

// One FILE record of the table as read: the bytes sit in the reader's chunk buffer until visit returns.
struct MftRecordSlot {
    uint8_t* record;
    size_t length;
    int64_t sector;  // disk sector of its first sector
    int64_t number;  // from its position in the table
};

struct MftReadHooks {
    // A record that checks, is not a metadata file and is not an extension record.
    std::function<void(const MftRecordSlot&)> visit;
    // After each full chunk with the count of chunks done; false stops the reading.
    std::function<bool(int64_t chunksDone)> chunkDone;
    // Asked before every read; true stops the reading.
    std::function<bool()> cancelled;
};

constexpr uint32_t kMftChunkSectors = 128;

// Reads the runs in 128-sector chunks; a record may straddle two runs, so every buffered sector keeps its own disk
// sector. Runs are clipped to the device; sparse runs and sectors that cannot be read yield no records. Returns the
// chunk count.
int64_t ReadMftRecords(IStorageDevice* device, const NTFSRunList& mftRuns, uint32_t sectorsPerRecord,
                       uint32_t sectorsPerCluster, int64_t partitionStart, const MftReadHooks& hooks);

// Chunks ReadMftRecords will report for these runs (the progress range).
int64_t CountMftChunks(const NTFSRunList& mftRuns, uint32_t sectorsPerCluster);
