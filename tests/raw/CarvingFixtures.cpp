// Builds the carving samples once into the build folder: into a private folder first, then renamed into place.
#include "CarvingFixtures.h"

#include <filesystem>
#include <unistd.h>

#include "support/TestSupport.h"

namespace velta::test {

std::string CarvingSamplesDir(bool large) {
    if (!HaveTool("convert")) return {};
    const std::filesystem::path dir = std::filesystem::path(VELTA_RAW_CACHE_DIR) / (large ? "samples-large" : "samples");
    if (std::filesystem::exists(dir / "photo-plasma.jpg")) return dir.string();
    std::filesystem::create_directories(dir.parent_path());
    const std::filesystem::path temp = dir.string() + ".tmp" + std::to_string(::getpid());
    std::filesystem::remove_all(temp);
    const std::string command = SourcePath("tests/fixtures/make-carving-samples.sh") + " " + temp.string() +
                                (large ? " --large" : "") + " >/dev/null";
    if (RunShell(command) != 0) return {};
    std::error_code error;
    std::filesystem::rename(temp, dir, error);
    if (error) std::filesystem::remove_all(temp);  // another process was first
    return dir.string();
}

std::string CarvingSample(const std::string& name, bool large) {
    const std::string dir = CarvingSamplesDir(large);
    if (dir.empty() || !std::filesystem::exists(dir + "/" + name)) return {};
    return ReadFileBytes(dir + "/" + name);
}

}  // namespace velta::test
