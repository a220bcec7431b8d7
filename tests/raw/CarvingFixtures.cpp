// The carving samples, built once per build folder by the fixture script and cached like every fixture.
#include "CarvingFixtures.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "support/FixtureCache.h"
#include "support/TestSupport.h"

namespace velta::test {

std::string CarvingSamplesDir(bool large) {
    const ::testing::AssertionResult tools = ToolsInstalled({"convert", "ffmpeg"});
    if (!tools) {
        ADD_FAILURE() << tools.message();
        return {};
    }
    std::string why;
    return CachedFixture("make-carving-samples.sh", large ? "--large" : "",
                         large ? "carving-samples-large" : "carving-samples", why);
}

std::string CarvingSample(const std::string& name, bool large) {
    const std::string dir = CarvingSamplesDir(large);
    if (dir.empty()) return {};
    if (!std::filesystem::exists(dir + "/" + name)) {
        ADD_FAILURE() << "make-carving-samples.sh made no " << name;
        return {};
    }
    return ReadFileBytes(dir + "/" + name);
}

}  // namespace velta::test
