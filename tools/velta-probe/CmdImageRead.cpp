// velta-probe image-read IN.edi: every sector of the image, raw, on standard output.
#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "ProbeCommands.h"
#include "storage/image/CImageFileDeviceWithDecompress.h"

namespace {

// Runs named on the line; the rest are counted.
constexpr size_t kRunsNamed = 8;

// "256 to 511, 768 to 1023 and 3 more runs"
std::string RunsText(const std::vector<SectorRun>& runs) {
    std::string text;
    for (size_t i = 0; i < runs.size() && i < kRunsNamed; ++i) {
        if (i != 0) text += ", ";
        text += std::to_string(runs[i].firstSector) + " to " +
                std::to_string(runs[i].firstSector + runs[i].sectorCount - 1);
    }
    if (runs.size() > kRunsNamed) text += " and " + std::to_string(runs.size() - kRunsNamed) + " more runs";
    return text;
}

}  // namespace

int CmdImageRead(int argc, char** argv) {
    if (argc != 1) return ProbeCommandUsage("image-read");
    CImageFileDeviceWithDecompress image(argv[0]);
    if (!image.IsOpen()) {
        std::fprintf(stderr, "velta-probe: cannot open %s\n", argv[0]);
        return 1;
    }
    if (!image.HasHeader()) {
        std::fprintf(stderr, "velta-probe: %s is damaged: its index is shorter than its %u-byte header\n", argv[0],
                     static_cast<unsigned>(kImageHeaderSize));
        return 1;
    }
    const bool complete = image.VerifySliceFiles();
    if (!complete) std::fprintf(stderr, "velta-probe: a slice of %s is missing; its blocks read as zeros\n", argv[0]);
    ReportProbeUnfinishedImage(argv[0], image);
    const uint64_t total = image.GetTotalSectors();
    constexpr uint64_t kChunk = 2048;
    std::vector<uint8_t> buffer(kChunk * kSectorSize);
    std::vector<SectorRun> unreadable;
    std::vector<SectorRun> undecodedRuns;
    uint64_t undecoded = 0;
    for (uint64_t done = 0; done < total;) {
        const uint64_t n = total - done < kChunk ? total - done : kChunk;
        // Sectors the image cannot give are written as zeros, so the output keeps every sector in its place.
        image.ReadSectorsNotingUnreadable(buffer.data(), done, n, unreadable);
        // Once the image's disk has gone, the output ends with the sectors it gave.
        const std::optional<uint64_t> gone = image.GoneAtSector();
        const uint64_t given = gone ? std::clamp(*gone, done, done + n) - done : n;
        for (const SectorRun& run : unreadable) {
            const uint64_t end = std::min(run.firstSector + run.sectorCount, done + given);
            if (run.firstSector >= end) continue;
            undecoded += end - run.firstSector;
            AppendSectorRun(undecodedRuns, run.firstSector, end - run.firstSector);
        }
        if (std::fwrite(buffer.data(), kSectorSize, given, stdout) != given) return 1;
        if (gone) break;
        done += n;
    }
    if (std::fflush(stdout) != 0) return 1;
    if (undecoded != 0) {
        std::fprintf(stderr, "velta-probe: %llu sectors of %s could not be decoded; they read as zeros\n",
                     static_cast<unsigned long long>(undecoded), argv[0]);
        std::fprintf(stderr, "velta-probe: undecoded sectors %s\n", RunsText(undecodedRuns).c_str());
    }
    if (ReportProbeDeviceGone(&image)) return 1;
    return complete && undecoded == 0 ? 0 : 1;
}
