// libFuzzer calls this before it parses its own flags: "--write-seeds DIR" writes the built-in seeds and ends.
#include <cstdlib>

#include "FuzzSeeds.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    int exitCode = 0;
    if (HandleWriteSeedsOption(*argc, *argv, exitCode)) std::exit(exitCode);
    return 0;
}
