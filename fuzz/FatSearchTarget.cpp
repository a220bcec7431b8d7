// A small device through the FAT and exFAT deep-scan searcher, the complete trees of what it collects, and its
// stored directory records read back from the input.
#include <cstdint>
#include <string>
#include <vector>

#include "FatFuzzImages.h"
#include "FuzzSeeds.h"
#include "engine/fat/CFATSearchController.h"
#include "engine/model/CFileNode.h"
#include "tests/engine/MemoryStream.h"
#include "tests/support/MemoryDevice.h"

std::vector<std::string> VeltaFuzzSeeds() { return {BuildFat12FuzzImage(), BuildExFatFuzzImage()}; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    MemoryDevice device(data, size);
    if (device.GetTotalSectors() == 0) return 0;
    CFATSearchController searcher;
    searcher.SetDevice(&device);
    searcher.Prepare();
    SearchStats stats;
    searcher.AnalyzeSectors(0, device.GetTotalSectors(), &stats);
    CandidateList found;
    searcher.CollectPartitions(found);
    // Each tree built goes with its handle at once.
    for (size_t i = 0; i < found.size() && i < 4; ++i) searcher.BuildFileTree(found[i], &device, 0, nullptr);
    // The same records as a stored scan state would bring them, under the candidates just found.
    velta::test::MemoryStream stream(std::string(reinterpret_cast<const char*>(data), size), velta::test::ShortRead::Fails);
    CFATSearchController loaded;
    loaded.Load(&stream);
    for (size_t i = 0; i < found.size() && i < 2; ++i) loaded.BuildFileTree(found[i], &device, 0, nullptr);
    for (CSearchedPartitionInfo* c : found) delete c;
    return 0;
}
