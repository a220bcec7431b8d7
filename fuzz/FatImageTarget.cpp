// A whole small FAT or exFAT volume through the deleted-file tree and the label search.
#include <cstdint>
#include <string>
#include <vector>

#include "FatFuzzImages.h"
#include "FuzzSeeds.h"
#include "engine/fat/CFATDBR.h"
#include "storage/partition/CVolumeLabelReader.h"
#include "engine/fat/FATQuickTree.h"
#include "engine/model/CFileNode.h"

std::vector<std::string> VeltaFuzzSeeds() { return {BuildFat12FuzzImage(), BuildExFatFuzzImage()}; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInputDevice device(data, size);
    if (device.GetTotalSectors() == 0) return 0;
    CFileNode* root = QuickBuildFATTree(0, 0xFFF, &device, nullptr, false);
    DeleteFileTree(root);
    uint8_t sector[512];
    if (device.ReadSectors(sector, 0, 1)) {
        std::string label;
        CVolumeLabelReader(&device).FindVolumeLabel(0, CFATDBR(sector), label);
    }
    return 0;
}
