// velta-probe lost-partitions SOURCE: the lost-partition search over a whole disk, one line a partition found.
#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

#include "ProbeCommands.h"
#include "engine/model/EngineCallbacks.h"
#include "storage/device/CBasicPartitionDevice.h"
#include "storage/partition/LostPartitionSearcher.h"

namespace {

// Keeps every record reported, with its window, and shows no progress.
class ProbePartitionSearchProgress : public IPartitionSearchCallback {
public:
    void PumpMessages() override {}
    void StepIt() override {}
    bool IsCancelled() override { return false; }
    void SetStep(uint64_t) override {}
    void DeltaPos(uint64_t) override {}
    void SetRange(uint64_t, uint64_t) override {}
    void SetPos(uint64_t) override {}
    void Reserved(uint32_t) override {}
    void AddFoundPartition(const FoundPartition* found) override {
        found_.push_back(*found);
        windows_.emplace_back(found->partitionDevice);
    }

    std::vector<FoundPartition> found_;
    std::vector<std::unique_ptr<CBasicPartitionDevice>> windows_;
};

}  // namespace

int CmdLostPartitions(int argc, char** argv) {
    if (argc != 1) return ProbeCommandUsage("lost-partitions");
    std::unique_ptr<IStorageDevice> device = OpenProbeSource(argv[0]);
    if (!device) return 1;
    CPartitionFATSearchController fat;
    CPartitionNTFSSearchController ntfs;
    CPartitionEXT2SearchController ext2;
    LostPartitionSearcher search;
    search.SetDevice(device.get());
    search.AddController(&fat);
    search.AddController(&ntfs);
    search.AddController(&ext2);
    search.AddAlgorithms(TracksPerCylinderOf(device.get()));
    ProbePartitionSearchProgress progress;
    if (!search.Run(&progress, ProbeJobRunner())) {
        std::fprintf(stderr, "velta-probe: cannot start the search\n");
        return 1;
    }
    // The walks meet a partition in walk order; the lines list the disk in order.
    std::vector<FoundPartition> found = progress.found_;
    std::stable_sort(found.begin(), found.end(),
                     [](const FoundPartition& a, const FoundPartition& b) { return a.start < b.start; });
    for (const FoundPartition& p : found) {
        std::printf("partition\t%u\t%llu\t%llu\t%s\n", p.fileSystemType, static_cast<unsigned long long>(p.start),
                    static_cast<unsigned long long>(p.sectors), p.label);
    }
    // The partitions met before the device went are listed all the same, and the exit status says the walk ended.
    if (std::fflush(stdout) != 0) return 1;
    return ReportProbeDeviceGone(device.get()) ? 1 : 0;
}
