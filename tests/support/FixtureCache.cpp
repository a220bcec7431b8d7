// Disk images built once per build folder by a fixture script and shared by every test that reads them.
#include "FixtureCache.h"

#include <filesystem>

#include "TestSupport.h"

namespace velta::test {

std::string CachedFixture(const std::string& script, const std::string& args, const std::string& name,
                          std::string& why) {
    const std::filesystem::path dir = std::filesystem::path(VELTA_TEST_WORK_DIR) / "fixtures";
    std::filesystem::create_directories(dir);
    const std::string path = (dir / name).string();
    std::string out;
    const int rc = RunShell("flock '" + (dir / ".lock").string() + "' bash -c \"[ -f '" + path + "' ] || '" +
                                SourcePath("tests/fixtures/" + script) + "' '" + path + "' " + args + "\" 2>&1",
                            &out);
    if (rc == 0) return path;
    why = rc == 77 ? out : script + " failed (" + std::to_string(rc) + "): " + out;
    return {};
}

}  // namespace velta::test
