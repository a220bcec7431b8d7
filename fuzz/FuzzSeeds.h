// Seeds a target builds for itself, so the replay run needs no corpus files; libFuzzer runs take a corpus folder.
#pragma once

#include <string>
#include <vector>

std::vector<std::string> VeltaFuzzSeeds();
