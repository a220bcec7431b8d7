// Shared pieces of the disk-image tests: a scripted run page, noise bytes, and writing an image.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "storage/image/CCompressController.h"
#include "support/ByteBuilders.h"
#include "support/MemoryDevice.h"
#include "support/TestSupport.h"

namespace velta::test {

// Deterministic bytes that no compressor can shrink.
inline std::string NoiseBytes(size_t length, uint32_t seed) {
    std::string out(length, '\0');
    // The seed has 32 bits, so the upper half of the constant survives the XOR and the state never
    // starts at 0, where the shifts below would hold it for good.
    uint64_t x = 0x9E3779B97F4A7C15ull ^ seed;
    for (size_t i = 0; i < length; ++i) {
        x ^= x << 13, x ^= x >> 7, x ^= x << 17;
        out[i] = static_cast<char>(x >> 24);
    }
    return out;
}

// A run page driven by a script: cancel before block k, ask for a new slice before block k.
class ScriptedCallBack : public ICompressCallBack {
public:
    int PumpMessages() override {
        ++pumps;
        return 0;
    }
    // done grows by one entry per BlockDone call. With cancelAt 3 the answer turns true after the
    // third call and stays true; 0 cancels from the start, and -1 never does.
    int IsCancelled() override { return cancelAt >= 0 && static_cast<int64_t>(done.size()) >= cancelAt; }
    void BlockDone(uint64_t block) override { done.push_back(block); }
    void Begin(uint64_t first, uint64_t total) override {
        begun = true;
        beginFirst = first;
        beginTotal = total;
    }
    void BlockWritten(uint32_t storedSize) override {
        written.push_back(storedSize);
        request = false;
    }
    int IsNewSliceRequested() override {
        // With newSliceAt 32 the request goes up once 32 BlockDone calls are in, and stays up
        // until BlockWritten takes it down. While done still holds 32 entries, asking again raises
        // it anew.
        if (newSliceAt >= 0 && static_cast<int64_t>(done.size()) == newSliceAt) request = true;
        return request ? 1 : 0;
    }

    int64_t cancelAt = -1;
    int64_t newSliceAt = -1;
    bool request = false;
    bool begun = false;
    uint64_t beginFirst = 0, beginTotal = 0;
    int pumps = 0;
    std::vector<uint64_t> done;
    std::vector<uint32_t> written;
};

struct ImageOptions {
    uint32_t method = 0;
    int level = 1;
    uint32_t sliceSectors = kImageMaxSliceSectors;
    uint64_t first = 0;
    uint64_t count = UINT64_MAX;  // the whole source
    uint32_t tracks = kImageDefaultTracks;
    unsigned threads = 1;
    ICompressCallBack* callback = nullptr;
};

inline bool WriteImage(IStorageDevice& source, const std::string& path, const ImageOptions& o, std::string* error = nullptr) {
    CCompressController c;
    // UINT64_MAX becomes the sectors from first to the end here, so first must not lie past the
    // end of the source, or the subtraction wraps.
    const uint64_t count = o.count == UINT64_MAX ? source.GetTotalSectors() - o.first : o.count;
    c.SetSource(&source, "test source", o.first, count, o.tracks);
    c.SetMethod(o.method);
    c.SetLevel(o.level);
    c.SetSliceSize(o.sliceSectors);
    // Made from the same number that SetMethod gets, so the method set and the compressor handed
    // over agree.
    c.SetCompressor(CreateCompressor(static_cast<int>(o.method)));
    c.SetImagePath(path.c_str());
    c.SetThreadCount(o.threads);
    const bool ok = c.CreateDiskImage(o.callback);
    if (error != nullptr) *error = c.GetError();
    return ok;
}

}  // namespace velta::test
