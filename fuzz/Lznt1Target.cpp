// The compressed clusters of one NTFS compression unit through the LZNT1 decoder, as the writer feeds it.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "FuzzSeeds.h"
#include "engine/writer/Lznt1.h"

namespace {

constexpr size_t kUnitBytes = 65536;

}  // namespace

std::vector<std::string> VeltaFuzzSeeds() {
    // A literal chunk, a back-reference chunk and a stored chunk, one after another.
    std::string unit("\x03\xB0\x00" "abc", 6);
    unit += std::string("\x05\xB0\x08" "abc\x03\x20", 8);
    unit += std::string("\xFF\x3F", 2) + std::string(4096, 'z');
    return {unit};
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > kUnitBytes) size = kUnitBytes;
    std::vector<uint8_t> in(data, data + size);
    std::vector<uint8_t> out(kUnitBytes);
    bool damaged = false;
    const size_t n = Lznt1DecodeUnit(in.data(), in.size(), out.data(), out.size(), &damaged);
    return n <= kUnitBytes ? 0 : 1;
}
