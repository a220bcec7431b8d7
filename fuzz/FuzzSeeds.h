// Seeds a target builds for itself. The replay run feeds them in directly; for libFuzzer runs "--write-seeds DIR"
// writes them into the target's corpus folder, since libFuzzer reads its corpus only from files.
#pragma once

#include <string>
#include <vector>

std::vector<std::string> VeltaFuzzSeeds();

// Writes every seed to DIR/seed-N (the folder is created); the number written, or -1 when a file cannot be written.
int WriteFuzzSeeds(const std::string& dir);
// Handles "--write-seeds DIR" on a command line: true when it was there (the seeds are then written and the
// program should end with the status in exitCode).
bool HandleWriteSeedsOption(int argc, char** argv, int& exitCode);
