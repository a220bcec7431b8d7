// Judges one sector as FAT directory start, directory part or neither.
#include "FATDirSectorInfo.h"

#include "FATDirEntry.h"
#include "FatFormat.h"

using namespace fatfmt;

// Walks the entries under the strict test until one fails, then decides from what was counted. Old
// results are cleared first, so a refused sector leaves kind at 0.
bool FATDirSectorInfo::Analyze(const uint8_t* sector) {
    *this = FATDirSectorInfo{};
    if (sector == nullptr) return false;
    bool bad = false, dotSeen = false, dotDotSeen = false;
    bool haveLive = false;
    uint32_t lastLiveCluster = 0;
    uint32_t dot = 0, dotDot = 0, counted = 0, highest = 0;
    for (size_t i = 0; i < kEntriesPerSector; ++i) {
        const uint8_t* bytes = sector + i * kEntryBytes;
        FATDirEntry e(bytes);
        if (!e.IsValidEntry(true)) {
            // Zeros may end the list only after a counted entry or the dot pair; a sector that
            // opens with zeros is bad.
            if (counted > 0 || (dotSeen && dotDotSeen)) {
                if (!IsZeroEntry(bytes)) bad = true;  // zeros are the normal end of a directory
            } else {
                bad = true;
            }
            break;
        }
        if (e.IsLongNameEntry()) continue;
        const uint32_t cluster = e.GetFirstCluster();
        if (cluster > highest) highest = cluster;
        if (i == 0 && e.IsDotEntry()) {
            dot = cluster;
            dotSeen = true;
            continue;
        }
        if (i == 1 && e.IsDotDotEntry()) {
            dotDot = cluster;
            dotDotSeen = true;
            continue;
        }
        ++counted;
        if (!e.IsDeleted()) {
            // Deleted entries do not reset the comparison: live 9, deleted 12, live 9 is bad.
            // haveLive keeps a first cluster of 0 from matching the initial value.
            if (haveLive && cluster == lastLiveCluster) {
                bad = true;
                break;
            }
            haveLive = true;
            lastLiveCluster = cluster;
        }
    }
    // The dot pair decides alone, even if bad was set; without it, at least two counted entries
    // and no bad mark are required.
    if (dotSeen && dotDotSeen) {
        kind = kDirectoryStart;
        dotCluster = dot;
        dotDotCluster = dotDot;
    } else if (counted > 1 && !bad) {
        kind = kDirectoryPart;
    } else {
        return false;
    }
    entryCount = counted;
    highestCluster = highest;
    return true;
}
