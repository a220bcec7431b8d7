// Disk images built once per build folder by a fixture script and shared by every test that reads them.
#include "FixtureCache.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <filesystem>
#include <sys/file.h>
#include <unistd.h>

#include "TestSupport.h"

namespace velta::test {
namespace {

// The parts that fixture scripts source or import, and the name a script uses for each.
struct SharedPart {
    const char* file;
    const char* namedAs;
};
constexpr SharedPart kSharedParts[] = {
    {"ntfs-prologue.sh", "ntfs-prologue.sh"},
    {"manifest_files.py", "manifest_files"},
};

// Holds the folder's lock file for the lifetime of the object: concurrent test processes build one at a time.
class FolderLock {
public:
    explicit FolderLock(const std::string& path) : m_fd(::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644)) {
        if (m_fd >= 0) ::flock(m_fd, LOCK_EX);
    }
    ~FolderLock() {
        if (m_fd >= 0) ::close(m_fd);
    }

private:
    int m_fd;
};

}  // namespace

std::string CachedFixture(const std::string& script, const std::string& args, const std::string& name,
                          std::string& why) {
    const std::filesystem::path dir = std::filesystem::path(VELTA_TEST_WORK_DIR) / "fixtures";
    std::filesystem::create_directories(dir);
    const std::string path = (dir / name).string();
    const std::string scriptPath = SourcePath("tests/fixtures/" + script);
    // The stamp names the script's contents, the shared parts it uses and its arguments, so a changed script
    // rebuilds what it made.
    const std::string stamp = path + ".stamp";
    std::string contents = ReadFileBytes(scriptPath);
    for (const SharedPart& shared : kSharedParts) {
        if (contents.find(shared.namedAs) != std::string::npos) {
            contents += ReadFileBytes(SourcePath(std::string("tests/fixtures/") + shared.file));
        }
    }
    const std::string want = std::to_string(std::hash<std::string>{}(contents)) + " " + args;
    FolderLock lock((dir / ".lock").string());
    if (std::filesystem::exists(path) && ReadFileBytes(stamp) == want) return path;
    std::filesystem::remove_all(path);  // an image, or a folder of samples
    std::filesystem::remove(stamp);
    std::string out;
    const int rc = RunShell("'" + scriptPath + "' '" + path + "' " + args + " 2>&1", &out);
    if (rc == 0) {
        WriteFileBytes(stamp, want);
        return path;
    }
    // 77: the machine lacks root or FUSE, a reason to skip; any other failure fails the test that needed the image.
    why = rc == 77 ? out : script + " failed (" + std::to_string(rc) + "): " + out;
    if (rc != 77) ADD_FAILURE() << why;
    return {};
}

}  // namespace velta::test
