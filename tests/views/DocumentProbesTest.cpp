// The RTF probe of the preview: the head in any case and the closing brace within the last 512 bytes.
#include <gtest/gtest.h>

#include <string>

#include "support/TestSupport.h"
#include "views/preview/DocumentProbes.h"

using namespace velta::test;
using namespace velta::views;

namespace {

// One row of the table in the test below: the bytes to write, the expected answer, and a name that
// is printed when the two disagree.
struct RtfCase {
    const char* name;
    std::string bytes;
    bool rtf;
};

TEST(RtfFiles, FrameCheck) {
    const std::string dir = ScratchDir("rtf-files");
    // Rows with NUL bytes pass an explicit length, because a plain literal would end at the first
    // NUL. The 13 is nine characters of text plus CR, LF and two NULs.
    const RtfCase cases[] = {
        {"closed", "{\\rtf1 x}", true},
        {"trailing CR LF NUL", std::string("{\\rtf1 x}\r\n\0\0", 13), true},
        {"upper case", "{\\RTF1 x}", true},
        {"four bytes", "{\\rt", false},
        {"five bytes", "{\\rt}", true},
        {"trailing x", "{\\rtf1 x}x", false},
        {"only line ends after the head", std::string("{\\rtf\r\n\0", 8), false},
        {"other head", "{\\pdf x}", false},
        {"brace before the last 512 bytes", "{\\rtf1 x}" + std::string(10000, ' ') + "x", false},
        {"brace before 10 KB of line ends", "{\\rtf1 x}" + std::string(10000, '\n'), false},
        {"brace in the last 512 bytes", "{\\rtf1 " + std::string(10000, 'a') + "}\r\n", true},
    };
    for (const RtfCase& c : cases) {
        // Every row reuses one path, so the write must come before the probe.
        WriteFileBytes(dir + "/f.rtf", c.bytes);
        EXPECT_EQ(IsRtfFile(dir + "/f.rtf"), c.rtf) << c.name;
    }
    // A file that cannot be found gives false.
    EXPECT_FALSE(IsRtfFile(dir + "/missing.rtf"));
}

}  // namespace
