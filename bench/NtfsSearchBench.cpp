// Runs the NTFS deep-scan searcher alone over an image in blocks of 1000 sectors, as the deep scan feeds it through
// its block cache, and prints its throughput and what it found. The image is mapped and faulted in first, and only
// the searcher's calls are timed: the deep scan loads each block once for all searchers, so the searcher's own cost
// is what it spends on a block already loaded.
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>

#include "engine/ntfs/CNTFSSearchController.h"
#include "storage/device/CStorageDeviceWithCache.h"
#include "tests/support/MemoryDevice.h"

constexpr uint32_t kBlockSectors = 1000;

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: bench_ntfs_search IMAGE\n");
        return 2;
    }
    const int fd = open(argv[1], O_RDONLY);
    struct stat st {};
    if (fd < 0 || fstat(fd, &st) != 0 || st.st_size < 512) {
        std::fprintf(stderr, "cannot open %s\n", argv[1]);
        return 1;
    }
    const size_t bytes = static_cast<size_t>(st.st_size);
    void* mapped = mmap(nullptr, bytes, PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd, 0);
    if (mapped == MAP_FAILED) {
        std::fprintf(stderr, "cannot map %s\n", argv[1]);
        return 1;
    }
    MemoryDevice device = MemoryDevice::View(static_cast<const uint8_t*>(mapped), bytes);
    const uint64_t total = device.GetTotalSectors();
    CStorageDeviceWithCache cache(&device);
    if (!cache.SetBlockSize(kBlockSectors)) return 1;
    CNTFSSearchController search;
    search.SetDevice(&cache);
    search.SetStepSectors(kBlockSectors);
    if (!search.Prepare()) return 1;
    SearchStats stats;
    using Clock = std::chrono::steady_clock;
    Clock::duration spent{};
    for (uint64_t s = 0; s < total; s += kBlockSectors) {
        cache.LoadBlock(s / kBlockSectors);
        const auto start = Clock::now();
        search.AnalyzeSectors(s, total - s < kBlockSectors ? total - s : kBlockSectors, &stats);
        spent += Clock::now() - start;
    }
    const auto start = Clock::now();
    search.EndSearch();
    spent += Clock::now() - start;
    const double seconds = std::chrono::duration<double>(spent).count();
    CandidateList candidates;
    search.CollectPartitions(candidates);
    std::printf("ntfs-search\tseconds\t%.3f\n", seconds);
    std::printf("ntfs-search\tMB/s\t%.1f\n", static_cast<double>(total * 512) / seconds / 1e6);
    std::printf("ntfs-search\tfile records\t%lld\tcandidates\t%zu\n", static_cast<long long>(stats.counters[5]),
                candidates.size());
    for (CSearchedPartitionInfo* c : candidates) delete c;
    munmap(mapped, bytes);
    close(fd);
    return 0;
}
