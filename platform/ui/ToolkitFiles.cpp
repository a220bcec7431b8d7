// Qt writes its file dialogs' history to ~/.config, makes $TMPDIR/runtime-USER without a runtime folder and lets
// its libraries cache under ~/.cache: on the volume being recovered, when home and /tmp lie there.
#include "platform/ui/ToolkitFiles.h"

#include <QSettings>
#include <QString>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>
#include <vector>

#include "platform/ProgramFolder.h"

namespace velta::ui {
namespace {

constexpr const char* kFolderPrefix = "velta-toolkit-";
constexpr const char* kSharedMemory = "/dev/shm";
// Below a file, so no folder can ever be made there: whatever is written there fails.
constexpr const char* kNowhere = "/dev/null/velta-recovery";

// Empty while no folder is held, which makes RemoveToolkitFiles do nothing.
std::string g_folder;

// Must stay declared after g_folder: statics are destroyed in reverse order, so the string is
// still alive when this destructor reads it.
struct RemovedAtExit {
    ~RemovedAtExit() { RemoveToolkitFiles(); }
} g_removedAtExit;

bool OnMemory(const std::string& folder) {
    struct statfs st {};
    if (folder.empty() || ::statfs(folder.c_str(), &st) != 0) return false;
    return st.f_type == TMPFS_MAGIC || st.f_type == RAMFS_MAGIC;
}

bool MakeOwnFolder(const std::string& path) {
    // A folder that already exists is accepted here and judged by the check below. lstat does not
    // follow links, so a symbolic link of that name is refused, as is another user's folder or one
    // open to group or others (0755 & 077 leaves 055).
    if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return false;
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::getuid() && (st.st_mode & 077) == 0;
}

std::string MakeMemoryFolder(const std::string& memoryBase) {
    std::vector<std::string> bases;
    // A base passed in replaces both defaults; if it fails, /dev/shm is not tried.
    if (!memoryBase.empty()) {
        bases.push_back(memoryBase);
    } else {
        bases.push_back(velta::RuntimeFolder());
        bases.push_back(kSharedMemory);
    }
    for (const std::string& base : bases) {
        if (!OnMemory(base)) continue;
        velta::RemoveEndedProcessFolders(base, kFolderPrefix);
        const std::string folder = base + "/" + kFolderPrefix + std::to_string(::getpid());
        if (MakeOwnFolder(folder)) return folder;
    }
    return {};
}

std::string Sub(const std::string& folder, const char* name) {
    // An unusable path is returned instead of an empty one, because an empty XDG variable counts
    // as unset and would bring back the default under the home folder.
    if (folder.empty()) return kNowhere;
    const std::string path = folder + "/" + name;
    return MakeOwnFolder(path) ? path : std::string(kNowhere);
}

}  // namespace

std::string KeepToolkitFilesOffDisks(const std::string& memoryBase) {
    // A repeated call drops the earlier folder first; once g_folder is overwritten its path would
    // be lost.
    RemoveToolkitFiles();
    g_folder = MakeMemoryFolder(memoryBase);
    if (velta::RuntimeFolder().empty()) {
        const std::string runtime = Sub(g_folder, "runtime");
        velta::SetToolkitRuntimeFolder(runtime);
        ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    }
    ::setenv("XDG_CACHE_HOME", Sub(g_folder, "cache").c_str(), 1);
    const QString settings = QString::fromStdString(Sub(g_folder, "config"));
    // Each format has its own path, and setPath does not affect QSettings objects that already
    // exist, so this has to run before the first one is made.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settings);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settings);
    return g_folder;
}

void RemoveToolkitFiles() {
    if (g_folder.empty()) return;
    // With an error code, file system errors are not thrown, which matters in the exit destructor.
    // The name is cleared even when removal fails, so it is not retried.
    std::error_code ec;
    std::filesystem::remove_all(g_folder, ec);
    g_folder.clear();
}

}  // namespace velta::ui
