// A whole small Ext2 or Ext3 volume through the volume probe and the tree build of the deleted-file mode.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "FuzzSeeds.h"
#include "engine/ext2/Ext2DirectoryTree.h"
#include "engine/model/CFileNode.h"
#include "storage/partition/CVolumeProbe.h"
#include "tests/support/MemoryDevice.h"

// The seeds are images mke2fs and debugfs make (make-seed-images.sh).
std::vector<std::string> VeltaFuzzSeeds() { return {}; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    MemoryDevice device(data, size);
    if (device.GetTotalSectors() < 4) return 0;
    CExt2Volume volume(&device, 0);
    char label[kVolumeLabelSize];
    volume.CopyLabel(label, sizeof label);
    Ext2TreeBuildRequest request;
    const velta::JobRunner inPlace = [](const std::function<void()>& job) { job(); };
    RunExt2TreeBuilder(&device, nullptr, &request, inPlace);
    return 0;
}
