// A whole small FAT or exFAT volume through the deleted-file tree, the found-partition tree of a candidate made from
// its boot sector, and the label search.
#include <cstdint>
#include <string>
#include <vector>

#include "FatFuzzImages.h"
#include "FuzzSeeds.h"
#include "engine/fat/CFATDBR.h"
#include "engine/fat/CFATSearchedPartitionInfo.h"
#include "engine/fat/FATQuickTree.h"
#include "engine/model/CFileNode.h"
#include "storage/partition/CVolumeLabelReader.h"
#include "tests/support/MemoryDevice.h"

// FAT16 and FAT32 seeds come as image files from make-seed-images.sh.
std::vector<std::string> VeltaFuzzSeeds() { return {BuildFat12FuzzImage(), BuildExFatFuzzImage()}; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    MemoryDevice device(data, size);
    if (device.GetTotalSectors() == 0) return 0;
    // Each tree built goes with its handle at once.
    QuickBuildFATTree(0, 0xFFF, &device, nullptr, false);
    uint8_t sector[512];
    if (!device.ReadSectors(sector, 0, 1)) return 0;
    const CFATDBR dbr(sector);
    std::string label;
    CVolumeLabelReader(&device).FindVolumeLabel(0, dbr, label);
    if (!dbr.IsValid()) return 0;
    CFATSearchedPartitionInfo candidate;
    candidate.fileSystemType = dbr.GetType();
    candidate.startSector = 0;
    candidate.totalSectors = static_cast<int64_t>(device.GetTotalSectors());
    candidate.evidenceFlags = FATEvidenceForVolumeType(dbr.GetType()) | kFATEvidenceFolder;
    QuickBuildFATTree(&candidate, &device, nullptr, true);
    return 0;
}
