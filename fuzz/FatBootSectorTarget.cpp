// One boot sector through the FAT and exFAT views and the label search of the volume it describes.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "FatFuzzImages.h"
#include "FuzzSeeds.h"
#include "engine/fat/CFATDBR.h"
#include "storage/partition/CVolumeLabelReader.h"
#include "engine/fat/FATQuickTree.h"
#include "tests/support/MemoryDevice.h"

std::vector<std::string> VeltaFuzzSeeds() {
    return {BuildFat12FuzzImage().substr(0, 512), BuildExFatFuzzImage().substr(0, 512)};
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    uint8_t sector[512] = {};
    std::memcpy(sector, data, size < 512 ? size : 512);
    CFATDBR dbr(sector);
    volatile uint64_t sink = dbr.GetFirstFATSector() + dbr.GetFATSize() + dbr.GetFATCount() + dbr.GetRootCluster() +
                             dbr.GetSectorsPerCluster() + dbr.GetRootEntryCount() + dbr.GetDataStartSector() +
                             dbr.GetTotalSectors() + dbr.GetHiddenSectors() + HasBootSignature(sector) +
                             HasFATStartSignature(sector);
    (void)sink;
    // The sector as the start of a volume made of the input repeated: geometry drives the reads.
    std::string volume(64 * 512, '\0');
    for (size_t i = 0; i < volume.size() && size > 0; ++i) volume[i] = static_cast<char>(data[i % size]);
    volume.replace(0, 512, reinterpret_cast<const char*>(sector), 512);
    MemoryDevice device(volume);
    std::string label;
    CVolumeLabelReader(&device).FindVolumeLabel(0, dbr, label);
    ProbeFATBootSector(&device, sector, 0);
    return 0;
}
