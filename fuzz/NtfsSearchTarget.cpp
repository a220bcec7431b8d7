// The NTFS deep-scan searcher over a device made of the input, in blocks small enough that its structures cross
// block boundaries, then the saved evidence read back and the found-partition tree of a candidate over the device.
// Input: the block size in sectors (1 byte, 1..64), the candidate's cluster size (1 byte), then the device.
#include <cstdint>
#include <string>
#include <vector>

#include "FuzzSeeds.h"
#include "NtfsVolumeSeeds.h"
#include "engine/model/CFileNode.h"
#include "engine/model/CRawFileInfo.h"
#include "engine/ntfs/CNTFSSearchController.h"
#include "tests/engine/MemoryStream.h"
#include "tests/support/MemoryDevice.h"

namespace {

constexpr size_t kHeader = 2;
constexpr size_t kMaxDeviceBytes = 4096 * 512;

}  // namespace

// The seed volume whole, with its $MFT in two fragments, cut into blocks of 7 and of 64 sectors.
std::vector<std::string> VeltaFuzzSeeds() {
    return {std::string("\x07\x01", 2) + BuildNtfsSeedVolume(false), std::string("\x40\x01", 2) + BuildNtfsSeedVolume(true)};
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < kHeader + 512 || size > kHeader + kMaxDeviceBytes) return 0;
    const int step = 1 + data[0] % 64;
    const uint32_t spc = data[1];
    MemoryDevice device(data + kHeader, size - kHeader);
    CRawFileInfoList hits;

    CNTFSSearchController search;
    search.SetRawFileInfoList(&hits);
    search.SetDevice(&device);
    search.SetStepSectors(step);
    if (!search.Prepare()) return 0;
    const uint64_t total = device.GetTotalSectors();
    SearchStats stats;
    for (uint64_t first = 0; first < total; first += static_cast<uint64_t>(step)) {
        search.AnalyzeSectors(first, std::min<uint64_t>(static_cast<uint64_t>(step), total - first), &stats);
    }
    search.EndSearch();
    CandidateList candidates;
    search.CollectPartitions(candidates);

    velta::test::MemoryStream saved(velta::test::ShortRead::Fails);
    search.Save(&saved);
    CNTFSSearchController loaded;
    loaded.SetRawFileInfoList(&hits);
    velta::test::MemoryStream in(saved.data, velta::test::ShortRead::Fails);
    loaded.Load(&in);

    // The whole device as a candidate with the input's cluster size, as a stored scan state may give it.
    CSearchedNTFSPartitionInfo whole;
    whole.fileSystemType = 3;
    whole.sectorsPerCluster = spc;
    whole.totalSectors = static_cast<int64_t>(total);
    whole.clusterCount = spc != 0 ? whole.totalSectors / spc : 0;
    whole.useMftFile = 1;
    // Each tree built goes with its handle at once.
    loaded.BuildFileTree(&whole, &device, 0, nullptr);
    for (size_t i = 0; i < candidates.size() && i < 2; ++i) {
        search.BuildFileTree(candidates[i], &device, static_cast<int>(i), nullptr);
    }
    for (CSearchedPartitionInfo* c : candidates) delete c;
    return 0;
}
