// The file window of the Text and Hex pages: its size limit and the re-reading of its 1 MiB window.
#include <gtest/gtest.h>

#include <string>

#include "support/TestSupport.h"
#include "views/preview/PreviewFileWindow.h"

using namespace velta::test;
using namespace velta::views;

namespace {

TEST(PreviewFileWindow, SizeLimit) {
    const std::string dir = ScratchDir("preview-window");
    const std::string path = dir + "/big";
    ASSERT_EQ(RunShell("truncate -s 104857600 '" + path + "'"), 0);
    PreviewFileWindow window;
    EXPECT_TRUE(window.Open(path));
    EXPECT_EQ(window.FileSize(), 104857600u);
    EXPECT_EQ(window.WindowEnd() - window.WindowStart(), PreviewFileWindow::kWindowBytes);
    ASSERT_EQ(RunShell("truncate -s 104857601 '" + path + "'"), 0);
    EXPECT_FALSE(window.Open(path));
    EXPECT_EQ(window.FileSize(), 0u);
    WriteFileBytes(dir + "/empty", "");
    EXPECT_FALSE(window.Open(dir + "/empty"));
    EXPECT_FALSE(window.Open(dir + "/missing"));
}

TEST(PreviewFileWindow, ARangeOutsideTheWindowRereadsItFromThere) {
    const std::string dir = ScratchDir("preview-window-reads");
    std::string bytes(3 * 1024 * 1024, '\0');
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7 / 5);
    WriteFileBytes(dir + "/f", bytes);
    PreviewFileWindow window;
    ASSERT_TRUE(window.Open(dir + "/f"));
    EXPECT_EQ(window.Reads(), 1);
    EXPECT_EQ(window.MapFileRange(1000, 16), 1000);
    EXPECT_EQ(window.Reads(), 1);
    const uint32_t last = static_cast<uint32_t>(bytes.size()) - 160;
    const int at = window.MapFileRange(last, 160);
    ASSERT_EQ(at, 0);
    EXPECT_EQ(window.Reads(), 2);
    EXPECT_EQ(window.WindowStart(), last);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(window.Data()), 160), bytes.substr(last));
    // A range that runs past the end cannot be mapped.
    EXPECT_EQ(window.MapFileRange(last + 100, 100), -1);
    // The file shrank since: the window reads what is left and the range fails cleanly.
    WriteFileBytes(dir + "/f", bytes.substr(0, 100));
    EXPECT_EQ(window.MapFileRange(2000000, 16), -1);
}

}  // namespace
