// Writes a target's built-in seeds as corpus files.
#include "FuzzSeeds.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>

// Turns the seeds linked into a target into numbered files, driven by a command-line switch. The
// option handler finds the switch, calls the writer and maps its count or -1 to an exit status.
// Files written before a failure stay in the folder.
int WriteFuzzSeeds(const std::string& dir) {
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    int written = 0;
    for (const std::string& seed : VeltaFuzzSeeds()) {
        // Skipped seeds use up no number, so the files stay consecutive.
        if (seed.empty()) continue;
        const std::string path = dir + "/seed-" + std::to_string(written);
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(seed.data(), static_cast<std::streamsize>(seed.size()));
        // A failed open also leaves the stream in a failed state, so this catches a folder that
        // could not be created.
        if (!out) {
            std::fprintf(stderr, "cannot write %s\n", path.c_str());
            return -1;
        }
        ++written;
    }
    return written;
}

// The status is 2 without a folder, 1 when writing fails; exitCode is untouched when the switch is
// absent.
bool HandleWriteSeedsOption(int argc, char** argv, int& exitCode) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--write-seeds") != 0) continue;
        if (i + 1 >= argc) {
            std::fprintf(stderr, "usage: %s --write-seeds DIR\n", argv[0]);
            exitCode = 2;
            return true;
        }
        const int written = WriteFuzzSeeds(argv[i + 1]);
        if (written >= 0) std::printf("%d seeds written to %s\n", written, argv[i + 1]);
        exitCode = written >= 0 ? 0 : 1;
        return true;
    }
    return false;
}
