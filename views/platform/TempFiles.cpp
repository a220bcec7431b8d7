// Private temporary files: a 0700 folder of our own and files that never replace one already there.
#include "views/platform/TempFiles.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>
#include <vector>

namespace velta::views {
namespace {

constexpr int kTries = 100;

}  // namespace

std::string MakePrivateFolderIn(const std::string& parent) {
    std::string pattern = parent + "/velta-recovery-XXXXXX";
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    // mkdtemp creates the folder 0700 under a fresh name, so nobody else can own or pre-create it.
    if (mkdtemp(buffer.data()) == nullptr) return {};
    return std::string(buffer.data());
}

std::string PrivateTempFolder() {
    static std::once_flag once;
    static std::string folder;
    std::call_once(once, [] {
        const char* tmp = getenv("TMPDIR");
        folder = MakePrivateFolderIn(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp");
    });
    return folder;
}

std::string CreateTempFile(const std::string& prefix, const std::string& suffix) {
    const std::string folder = PrivateTempFolder();
    if (folder.empty()) return {};
    for (int i = 0; i < kTries; ++i) {
        std::string path = folder + "/" + prefix + "XXXXXX" + suffix;
        std::vector<char> buffer(path.begin(), path.end());
        buffer.push_back('\0');
        const int fd = mkstemps(buffer.data(), static_cast<int>(suffix.size()));  // O_CREAT | O_EXCL, mode 0600
        if (fd >= 0) {
            close(fd);
            return std::string(buffer.data());
        }
        if (errno != EEXIST) return {};
    }
    return {};
}

}  // namespace velta::views
