// libFuzzer calls this before it parses its own flags: "--write-seeds DIR" writes the built-in seeds and ends.
#include <cstdlib>

#include "FuzzScratch.h"
#include "FuzzSeeds.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    int exitCode = 0;
    if (HandleWriteSeedsOption(*argc, *argv, exitCode)) std::exit(exitCode);
    UseScratchProgramFolder();
    return 0;
}
