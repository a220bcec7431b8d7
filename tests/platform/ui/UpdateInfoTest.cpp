// The update file's version and link lines.
#include <gtest/gtest.h>

#include "platform/ui/AutoUpdate.h"

using namespace velta::ui;

namespace {

TEST(UpdateInfo, VersionAndLinkLines) {
    struct Case {
        const char* text;
        int version;
        const char* link;
    };
    // A version counts only when its whole value is a number in range. 31x0 gives 0 rather than
    // 31, and -5 and 99999999999, too large for 32 bits, give 0 too. Spaces round the equals sign
    // and at line ends are dropped.
    const Case cases[] = {
        {"[Velta Recovery]\nVersion=3200\nLink=https://example.org/get\n", 3200, "https://example.org/get"},
        {"Version = 3101 \r\nLink= http://a/b \r\n", 3101, "http://a/b"},
        {"; nothing here\n", 0, ""},
        {"Version=31x0\n", 0, ""},
        {"Version=-5\n", 0, ""},
        {"Version=99999999999\n", 0, ""},
        {"Other=1\nVersion=7\n", 7, ""},
    };
    for (const Case& c : cases) {
        const UpdateInfo info = ParseUpdateInfo(c.text);
        EXPECT_EQ(info.version, c.version) << c.text;
        EXPECT_EQ(info.link, c.link) << c.text;
    }
}

}  // namespace
