// A small disk through the lost-partition checkers at its first sectors, and the cylinder walk over it.
#include <cstdint>
#include <string>
#include <vector>

#include "FatFuzzImages.h"
#include "FuzzSeeds.h"
#include "storage/device/CBasicPartitionDevice.h"
#include "storage/partition/LostPartitionSearcher.h"
#include "tests/support/MemoryDevice.h"

std::vector<std::string> VeltaFuzzSeeds() { return {BuildFat12FuzzImage(), BuildExFatFuzzImage()}; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    MemoryDevice device(data, size);
    if (device.GetTotalSectors() == 0) return 0;
    CPartitionFATSearchController fat;
    CPartitionNTFSSearchController ntfs;
    CPartitionEXT2SearchController ext2;
    IPartitionFileSystemSearchController* checkers[] = {&fat, &ntfs, &ext2};
    uint8_t sector[512];
    for (uint64_t position : {0ull, 1ull, 63ull}) {
        if (!device.ReadSectors(sector, position, 1)) break;
        for (IPartitionFileSystemSearchController* c : checkers) {
            c->SetDevice(&device);
            FoundPartition found;
            if (c->CheckSector(sector, position, &found)) delete found.partitionDevice;
        }
    }
    LostPartitionSearcher search;
    search.SetDevice(&device);
    for (IPartitionFileSystemSearchController* c : checkers) search.AddController(c);
    search.AddAlgorithms(240);
    search.SearchAll();
    return 0;
}
