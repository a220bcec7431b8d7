// The GIF block walker over a file's bytes as the picture control reads it: the frames counted, then each cut out as
// a GIF of its own, which must walk again as exactly one frame.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "FuzzSeeds.h"
#include "app/controls/GifBlockWalker.h"
#include "tests/support/ByteBuilders.h"

namespace {

using namespace velta::test;

std::string Frame(unsigned delay, const std::string& pixels) {
    std::string f = "\x21\xF9\x04\x04" + Le16(delay) + std::string("\x00\x00", 2);  // control: disposal 1
    f += "\x2C" + Le16(1) + Le16(1) + Le16(2) + Le16(2) + std::string("\x00\x02", 2);
    f += static_cast<char>(pixels.size());
    f += pixels;
    f += '\0';
    return f;
}

}  // namespace

// Two frames with an application block, a comment and a plain-text block between them.
std::vector<std::string> VeltaFuzzSeeds() {
    std::string gif = "GIF89a" + Le16(4) + Le16(4) + std::string("\x80\x00\x00", 3) + std::string("\xFF\x00\x00\x00\x00\xFF", 6);
    gif += std::string("\x21\xFF\x0BNETSCAPE2.0\x03\x01\x00\x00\x00", 19);
    gif += std::string("\x21\xFE\x05hello\x00", 9);
    gif += Frame(5, std::string("\x02\x44\x01", 3));
    gif += "\x21\x01\x0C" + std::string(12, '\x01') + std::string("\x03" "abc\x00", 5);
    gif += Frame(10, std::string("\x02\x4C\x01", 3));
    gif += ';';
    return {gif, "GIF87a" + Le16(2) + Le16(2) + std::string(3, '\0') + Frame(0, "\x02\x44\x01") + ";"};
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    GifBlockWalker walker(data, size);
    if (!walker.IsGif()) return 0;
    (void)walker.GetBlockKind();
    (void)walker.GetBlockLength();
    size_t frames = 0;
    while (walker.SkipFrame()) ++frames;
    walker.Rewind();
    std::vector<uint8_t> gif;
    GifFrameInfo info;
    size_t extracted = 0;
    while (walker.ExtractFrame(gif, info)) {
        ++extracted;
        if (info.disposal < 0 || info.disposal > 7) std::abort();
        GifBlockWalker one(gif.data(), gif.size());
        if (!one.IsGif() || !one.SkipFrame() || one.SkipFrame() || one.GetBlockKind() != GifBlock::Trailer) std::abort();
    }
    if (extracted != frames) std::abort();
    return 0;
}
