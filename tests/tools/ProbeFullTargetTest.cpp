// velta-probe recover into a target that fills up: the files that fit are whole under their names, the one cut
// short is set aside under a name that says so, its line gives the system's reason in words, and the exit is 1.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <set>
#include <string>

#include "support/FullTargetVolume.h"
#include "support/TestSupport.h"

namespace fs = std::filesystem;
using velta::test::RunShell;

namespace {

TEST(ProbeFullTarget, TheCutFileIsSetAsideAndNamedWithTheReasonInWords) {
    const std::string dir = velta::test::ScratchDir("probe-full-target");
    velta::test::FullTargetVolume target(dir);
    ASSERT_FALSE(target.fixture.empty()) << target.why;
    if (target.mountPoint.empty()) GTEST_SKIP() << target.why;
    ASSERT_EQ(target.shaOf.size(), 10u);

    const std::string out = target.mountPoint + "/out";
    std::string printed;
    const int status = RunShell("'" + velta::test::ProbePath() + "' recover '" + target.Source() + "' '" + out +
                                    "' --deleted 2>/dev/null",
                                &printed);
    EXPECT_EQ(status, 1) << printed;

    std::smatch m;
    ASSERT_TRUE(std::regex_search(printed, m, std::regex("10 File are to be recovered, recovered ([0-9]+)\n"))) << printed;
    const int recovered = std::stoi(m[1]);
    const std::regex failedLine(
        "failed\t([^\t\n]+)\twrite failed, error 112: No space left on device; the part written is kept as "
        "([^\t\n]+\\.incomplete)\n");
    std::set<std::string> named;
    for (auto it = std::sregex_iterator(printed.begin(), printed.end(), failedLine); it != std::sregex_iterator(); ++it) {
        named.insert((*it)[2]);
    }
    EXPECT_GE(named.size(), 1u) << printed;
    EXPECT_EQ(recovered + static_cast<int>(named.size()), 10) << printed;

    ASSERT_TRUE(std::regex_search(printed, m, std::regex("Files are saved in ([^\n]+)\n"))) << printed;
    const velta::test::FilledTargetListing left = velta::test::ExpectOnlyWholeFilesUnderTheirNames(m[1], target.shaOf);
    EXPECT_EQ(left.whole, recovered);
    EXPECT_EQ(left.incomplete, named);
}

}  // namespace
