// velta-probe image-read IN.edi: every sector of the image, raw, on standard output.
#include <cstdio>
#include <vector>

#include "ProbeCommands.h"
#include "storage/image/CImageFileDeviceWithDecompress.h"

int CmdImageRead(int argc, char** argv) {
    if (argc != 1) return ProbeCommandUsage("image-read");
    CImageFileDeviceWithDecompress image(argv[0]);
    if (!image.IsOpen()) {
        std::fprintf(stderr, "velta-probe: cannot open %s\n", argv[0]);
        return 1;
    }
    const bool complete = image.VerifySliceFiles();
    if (!complete) std::fprintf(stderr, "velta-probe: a slice of %s is missing; its blocks read as zeros\n", argv[0]);
    const uint64_t total = image.GetTotalSectors();
    constexpr uint64_t kChunk = 2048;
    std::vector<uint8_t> buffer(kChunk * kSectorSize);
    for (uint64_t done = 0; done < total;) {
        const uint64_t n = total - done < kChunk ? total - done : kChunk;
        if (!image.ReadSectors(buffer.data(), done, n)) return 1;
        if (std::fwrite(buffer.data(), kSectorSize, n, stdout) != n) return 1;
        done += n;
    }
    if (std::fflush(stdout) != 0) return 1;
    return complete ? 0 : 1;
}
