// Program and resource folders for a portable or an installed program.
#include "ProgramFolder.h"

#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

#ifndef VELTA_SHARE_DIR
#define VELTA_SHARE_DIR "/usr/local/share/velta-recovery"
#endif

namespace velta {
namespace {

bool IsDirectory(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool MakeDirectories(const std::string& path) {
    if (path.empty()) return false;
    for (size_t i = 1; i <= path.size(); ++i) {
        if (i == path.size() || path[i] == '/') {
            const std::string prefix = path.substr(0, i);
            if (!IsDirectory(prefix) && ::mkdir(prefix.c_str(), 0755) != 0 && errno != EEXIST) return false;
        }
    }
    return IsDirectory(path);
}

}  // namespace

std::string ModuleDirectory() {
    char buffer[4096];
    const ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (n <= 0) return {};
    std::string path(buffer, static_cast<size_t>(n));
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string{} : path.substr(0, slash == 0 ? 1 : slash);
}

std::string ProgramFolder() {
    if (const char* forced = std::getenv("VELTA_PROGRAM_FOLDER"); forced && *forced) {
        if (MakeDirectories(forced)) return forced;
    }
    const std::string module = ModuleDirectory();
    if (!module.empty() && ::access(module.c_str(), W_OK) == 0) return module;
    std::string data;
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) {
        data = xdg;
    } else if (const char* home = std::getenv("HOME"); home && *home) {
        data = std::string(home) + "/.local/share";
    } else {
        return {};
    }
    const std::string folder = data + "/velta-recovery";
    return MakeDirectories(folder) ? folder : std::string{};
}

std::vector<std::string> ResourceFolders() {
    std::vector<std::string> folders;
    const std::string module = ModuleDirectory();
    if (!module.empty()) folders.push_back(module);
    folders.push_back(VELTA_SHARE_DIR);
    return folders;
}

std::string FindResource(const std::string& name) {
    for (const std::string& folder : ResourceFolders()) {
        const std::string path = folder + "/" + name;
        if (::access(path.c_str(), F_OK) == 0) return path;
    }
    return {};
}

}  // namespace velta
