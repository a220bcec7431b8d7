// NTFS files whose initialised size is below their size, from a volume made by ntfs-3g and ntfsfallocate: every
// recovered file equals what The Sleuth Kit's icat gives for it, zeros past the initialised size included.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "support/FixtureCache.h"
#include "support/TestSupport.h"

using velta::test::ReadFileBytes;
using velta::test::RunShell;

namespace {

struct InitializedFile {
    int record = 0;
    uint64_t size = 0;
    uint64_t initialized = 0;
    std::string path;
};

TEST(NtfsInitializedSize, RecoveredFilesEqualIcat) {
    ASSERT_TRUE(velta::test::ToolsInstalled({"ntfsinfo", "icat"}));
    std::string why;
    const std::string image = velta::test::CachedFixture("make-ntfs-initialized-size.sh", "",
                                                         "ntfs-initialized-size.img", why);
    if (image.empty()) GTEST_SKIP() << why;
    std::vector<InitializedFile> files;
    std::ifstream manifest(image + ".manifest");
    for (InitializedFile f; manifest >> f.record >> f.size >> f.initialized >> f.path;) files.push_back(f);
    ASSERT_EQ(files.size(), 7u);
    // The edited records still read for ntfs-3g.
    ASSERT_EQ(RunShell("ntfsinfo -m '" + image + "' >/dev/null 2>&1"), 0);

    const std::string out = velta::test::ScratchDir("out");
    std::string printed;
    ASSERT_EQ(RunShell("'" + velta::test::ProbePath() + "' recover '" + image + "' '" + out + "' 2>/dev/null",
                       &printed),
              0)
        << printed;
    const size_t at = printed.find("Files are saved in ");
    ASSERT_NE(at, std::string::npos) << printed;
    const std::string folder = printed.substr(at + 19, printed.find('\n', at) - at - 19);

    int partial = 0;
    for (const InitializedFile& f : files) {
        std::string info;
        ASSERT_EQ(RunShell("ntfsinfo -i " + std::to_string(f.record) + " '" + image + "' 2>/dev/null", &info), 0);
        const std::string shown = "Initialized size:\t " + std::to_string(f.initialized) + " ";
        EXPECT_NE(info.find(shown), std::string::npos) << f.path;
        const std::string icat = out + "/icat.bin";
        ASSERT_EQ(RunShell("icat '" + image + "' " + std::to_string(f.record) + " > '" + icat + "'"), 0) << f.path;
        const std::string expected = ReadFileBytes(icat);
        const std::string got = ReadFileBytes(folder + "/" + f.path);
        ASSERT_EQ(got.size(), f.size) << f.path;
        EXPECT_TRUE(got == expected) << f.path;
        // The clusters hold other bytes there: only zeros are right.
        EXPECT_EQ(got.find_first_not_of('\0', f.initialized), std::string::npos) << f.path;
        if (f.initialized < f.size) ++partial;
    }
    EXPECT_EQ(partial, 6);
}

}  // namespace
