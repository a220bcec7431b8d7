// Images a file with zlib at one level on N threads; prints throughput (MB/s of source) and the image's bytes.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/stat.h>

#include "storage/device/CImageFileDevice.h"
#include "storage/image/CCompressController.h"

namespace {

// Sets up one zlib imaging run from the command line, times CreateDiskImage alone, then sums the
// sizes of the files it left. SizeOf gives 0 for a path it cannot stat, which main uses both to
// add nothing for an absent file and to find the end of the slices. The source must open before
// its sector count is taken, and the controller is fully configured before the clock starts.
uint64_t SizeOf(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? static_cast<uint64_t>(st.st_size) : 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 5) {
        std::fprintf(stderr, "usage: bench_image_write SOURCE OUT.edi LEVEL THREADS\n");
        return 2;
    }
    CImageFileDevice source(argv[1]);
    if (!source.IsOpen()) {
        std::fprintf(stderr, "cannot open %s\n", argv[1]);
        return 1;
    }
    const std::string edi = argv[2];
    const uint64_t sectors = source.GetTotalSectors();
    CCompressController c;
    c.SetSource(&source, argv[1], 0, sectors, kImageDefaultTracks);
    c.SetMethod(kCompressZlib);
    c.SetLevel(std::atoi(argv[3]));
    c.SetSliceSize(kImageMaxSliceSectors);
    c.SetCompressor(CreateCompressor(kCompressZlib));
    c.SetImagePath(edi.c_str());
    c.SetThreadCount(static_cast<unsigned>(std::atoi(argv[4])));
    const auto start = std::chrono::steady_clock::now();
    if (!c.CreateDiskImage(nullptr)) {
        std::fprintf(stderr, "%s\n", c.GetError().c_str());
        return 1;
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::string list;
    MakeSliceListPath(edi, list);
    uint64_t bytes = SizeOf(edi) + SizeOf(list);
    // Slices are numbered from 0 without a known count, so the first absent or empty one ends the
    // sum.
    for (uint32_t s = 0; s < kImageMaxSlices && SizeOf(MakeSlicePath(edi, s)) > 0; ++s) bytes += SizeOf(MakeSlicePath(edi, s));
    // Megabytes of 1,000,000 bytes, counted on the source's sectors, so better compression does
    // not by itself change the rate.
    std::printf("%.1f %llu\n", static_cast<double>(sectors) * kSectorSize / seconds / 1e6, static_cast<unsigned long long>(bytes));
    return 0;
}
