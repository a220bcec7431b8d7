// The probe's FAT side of "tree": which FAT kind a volume is, and its deleted-file tree.
#include <cstdint>

#include "ProbeCommands.h"
#include "engine/fat/CFATDBR.h"
#include "engine/fat/FATQuickTree.h"

uint32_t ProbeFATVolumeType(IStorageDevice* volume) {
    // The boot sector, else the FAT32 backup (sector 6) or the exFAT backup region (sector 12).
    for (uint64_t sector : {0ull, 6ull, 12ull}) {
        uint8_t bytes[512];
        if (!volume->ReadSectors(bytes, sector, 1)) continue;
        const CFATDBR dbr(bytes);
        if (!dbr.IsValid()) continue;
        if (sector == 6 && dbr.GetType() != CFATDBR::kTypeFAT32) continue;
        if (sector == 12 && !dbr.IsExFAT()) continue;
        return dbr.GetType();
    }
    return CFATDBR::kTypeUnknown;
}

CFileNode* BuildProbeFATTree(IStorageDevice* volume, uint32_t type) {
    return QuickBuildFATTree(0, FATEvidenceForVolumeType(type), volume, nullptr, false);
}
