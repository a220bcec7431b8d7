// velta-probe read SOURCE FIRST COUNT: the sectors, raw, on standard output.
#include <cstdio>
#include <vector>

#include "ProbeCommands.h"

// Copies the range through one fixed buffer, so memory use does not grow with COUNT, and stops at
// the first chunk that fails. Exit 2 marks a number that does not parse, 1 a failed open, read or
// write.
int CmdRead(int argc, char** argv) {
    if (argc != 3) return ProbeCommandUsage("read");
    uint64_t first = 0, count = 0;
    if (!ParseProbeNumber(argv[1], "FIRST", first) || !ParseProbeNumber(argv[2], "COUNT", count)) return 2;
    std::unique_ptr<IStorageDevice> device = OpenProbeSource(argv[0]);
    if (!device) return 1;
    constexpr uint64_t kChunk = 2048;
    std::vector<uint8_t> buffer(kChunk * kSectorSize);
    for (uint64_t done = 0; done < count;) {
        // The last chunk is the remainder: 5000 sectors go out as 2048, 2048 and 904.
        const uint64_t n = count - done < kChunk ? count - done : kChunk;
        if (!device->ReadSectors(buffer.data(), first + done, n)) {
            if (ReportProbeDeviceGone(device.get())) return 1;
            std::fprintf(stderr, "velta-probe: cannot read sectors %llu to %llu\n",
                         static_cast<unsigned long long>(first + done), static_cast<unsigned long long>(first + done + n - 1));
            return 1;
        }
        if (std::fwrite(buffer.data(), kSectorSize, n, stdout) != n) return 1;
        done += n;
    }
    return std::fflush(stdout) == 0 ? 0 : 1;
}
