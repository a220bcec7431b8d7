// Runs the NTFS deep-scan searcher alone over an image in blocks of 1000 sectors, as the deep scan feeds it, and
// prints its throughput and what it found. The image is mapped and faulted in first: the deep scan reads each block
// once for all searchers, so the searcher's own cost is what it spends on blocks already in memory.
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>

#include "engine/ntfs/CNTFSSearchController.h"
#include "tests/support/MemoryDevice.h"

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
    CNTFSSearchController search;
    search.SetDevice(&device);
    search.SetStepSectors(1000);
    if (!search.Prepare()) return 1;
    SearchStats stats;
    const auto start = std::chrono::steady_clock::now();
    for (uint64_t s = 0; s < total; s += 1000) {
        search.AnalyzeSectors(s, total - s < 1000 ? total - s : 1000, &stats);
    }
    search.EndSearch();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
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
