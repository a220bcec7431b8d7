// Replays a fuzz target without libFuzzer: every seed (built in, or files and folders of files given on the command
// line), then a fixed number of deterministic mutations of them, so a run in CI is short and repeatable.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "FuzzScratch.h"
#include "FuzzSeeds.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

void Run(const std::string& input) { LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(input.data()), input.size()); }

std::string ReadWhole(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// A file, or every file of a folder in name order.
void AddInputs(const std::string& path, std::vector<std::string>& seeds) {
    std::error_code ec;
    if (!std::filesystem::is_directory(path, ec)) {
        seeds.push_back(ReadWhole(path));
        return;
    }
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(path, ec)) {
        if (entry.is_regular_file()) files.push_back(entry.path().string());
    }
    std::sort(files.begin(), files.end());
    for (const std::string& file : files) seeds.push_back(ReadWhole(file));
}

std::string Mutate(const std::string& seed, std::mt19937& rng) {
    std::string s = seed;
    switch (rng() % 5) {
    case 0:  // flip bits
        for (int i = 0, n = 1 + static_cast<int>(rng() % 8); i < n && !s.empty(); ++i) s[rng() % s.size()] ^= static_cast<char>(1u << (rng() % 8));
        break;
    case 1:  // truncate
        if (!s.empty()) s.resize(rng() % s.size());
        break;
    case 2:  // overwrite with an interesting value
        if (s.size() >= 4) {
            static const uint32_t kValues[] = {0, 1, 0x7F, 0x80, 0xFF, 0xFFFF, 0x7FFFFFFF, 0xFFFFFFFF};
            const uint32_t v = kValues[rng() % 8];
            std::memcpy(&s[rng() % (s.size() - 3)], &v, 4);
        }
        break;
    case 3:  // duplicate a slice
        if (!s.empty()) {
            const size_t at = rng() % s.size();
            s.insert(at, s.substr(at, rng() % 64));
        }
        break;
    default:  // random bytes
        for (int i = 0, n = 1 + static_cast<int>(rng() % 32); i < n && !s.empty(); ++i) s[rng() % s.size()] = static_cast<char>(rng());
        break;
    }
    return s;
}

}  // namespace

int main(int argc, char** argv) {
    int exitCode = 0;
    if (HandleWriteSeedsOption(argc, argv, exitCode)) return exitCode;
    UseScratchProgramFolder();
    long mutations = 1000;
    std::vector<std::string> seeds = VeltaFuzzSeeds();
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--mutations") == 0 && i + 1 < argc) {
            mutations = std::strtol(argv[++i], nullptr, 10);
            continue;
        }
        AddInputs(argv[i], seeds);
    }
    seeds.push_back({});
    for (const std::string& seed : seeds) Run(seed);
    std::mt19937 rng(12345);
    for (long i = 0; i < mutations; ++i) Run(Mutate(seeds[static_cast<size_t>(i) % seeds.size()], rng));
    std::printf("%zu seeds, %ld mutations\n", seeds.size(), mutations);
    return 0;
}
