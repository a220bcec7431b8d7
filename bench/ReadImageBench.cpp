// Reads an image through the raw image device in blocks of 1000 sectors and prints the throughput.
#include <chrono>
#include <cstdio>
#include <vector>

#include "storage/device/CImageFileDevice.h"

// Returns 2 for a wrong argument count, 1 for an image that reports no sectors or fails a read.
// The timed span covers only the read loop, not the opening.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: bench_read_image IMAGE\n");
        return 2;
    }
    CImageFileDevice device(argv[1]);
    const uint64_t total = device.GetTotalSectors();
    if (total == 0) {
        std::fprintf(stderr, "cannot open %s\n", argv[1]);
        return 1;
    }
    constexpr uint64_t kBlock = 1000;
    std::vector<uint8_t> buffer(kBlock * kSectorSize);
    uint64_t checksum = 0;
    const auto start = std::chrono::steady_clock::now();
    for (uint64_t s = 0; s < total; s += kBlock) {
        // The last block is cut to what remains: 2500 sectors are read as 1000, 1000 and 500.
        const uint64_t n = total - s < kBlock ? total - s : kBlock;
        if (!device.ReadSectors(buffer.data(), s, n)) {
            std::fprintf(stderr, "read failed at sector %llu\n", static_cast<unsigned long long>(s));
            return 1;
        }
        // The sum feeds the exit code, so the bytes read are really used.
        checksum += buffer[0];
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // Megabytes here are 10^6 bytes.
    std::printf("%.1f\n", static_cast<double>(total * kSectorSize) / seconds / 1e6);
    return checksum == 0xFFFFFFFFFFFFFFFFull ? 1 : 0;
}
