// A whole small NTFS volume through the volume tree build, as the deleted-file mode reads one.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "FuzzSeeds.h"
#include "NtfsVolumeSeeds.h"
#include "engine/model/CFileNode.h"
#include "engine/ntfs/NTFSTreeLinking.h"
#include "engine/ntfs/NTFSVolumeTree.h"
#include "tests/support/MemoryDevice.h"

// The volume whole, with its $MFT in two fragments, and as mkntfs makes one (make-seed-images.sh).
std::vector<std::string> VeltaFuzzSeeds() { return {BuildNtfsSeedVolume(false), BuildNtfsSeedVolume(true)}; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    MemoryDevice device(data, size);
    if (device.GetTotalSectors() == 0) return 0;
    NTFSScanRequest request;
    request.info.totalSectors = static_cast<int64_t>(device.GetTotalSectors() - 1);
    const NTFSTreeResult root = BuildNTFSTree(&device, request, request.info, nullptr);
    if (root.ok()) PruneEmptyDirectories(root.value().get());
    return 0;
}
