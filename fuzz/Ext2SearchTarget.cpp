// The Ext2 searcher over a small image: superblock copies and descriptor tables in its window, the grouping and
// scoring of candidates, a candidate's record stored and read back, and the found-partition tree.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "FuzzSeeds.h"
#include "engine/ext2/CEXT2SearchController.h"
#include "engine/model/CFileNode.h"
#include "tests/engine/MemoryStream.h"
#include "tests/support/MemoryDevice.h"

std::vector<std::string> VeltaFuzzSeeds() { return {}; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    MemoryDevice device(data, size);
    const uint64_t total = device.GetTotalSectors();
    if (total == 0) return 0;
    CEXT2SearchController controller;
    controller.SetDevice(&device);
    controller.SetStepSectors(1000);
    controller.Prepare();
    for (uint64_t first = 0; first < total; first += 1000) {
        controller.AnalyzeSectors(first, std::min<uint64_t>(1000, total - first), nullptr);
    }
    controller.EndSearch();
    CandidateList candidates;
    controller.CollectPartitions(candidates);
    // Each tree built goes with its handle at once.
    for (CSearchedPartitionInfo* c : candidates) {
        controller.BuildFileTree(c, &device, 0, nullptr);
        velta::test::MemoryStream stream;
        c->Save(&stream);
        CExt2SearchedPartitionInfo loaded;
        velta::test::MemoryStream back(stream.data);
        loaded.Load(&back);
        controller.BuildFileTree(&loaded, &device, 1, nullptr);
        delete c;
    }
    return 0;
}
