// Program and resource folders for a portable or an installed program, and the place of its own files for a source.
#include "ProgramFolder.h"

#include <cerrno>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <dirent.h>
#include <csignal>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

#ifndef VELTA_SHARE_DIR
// Finds the folders of the program and its resources, and decides where the program's own files
// may go for each source. A hold sets the place aside; PlaceOwnFiles then walks the candidates in
// order, passes over those that lie on the source and publishes the first it can make through
// SetPlace. PlaceOwnFilesAtEnd falls back on the last place chosen. The place, hooks and scratch
// folder share g_placeMutex, which is not recursive, so functions that take it must not be called
// with it held.
#define VELTA_SHARE_DIR "/usr/local/share/velta-recovery"
#endif

namespace velta {
namespace {

// stat follows links, so a link to a folder counts as one.
bool IsDirectory(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool MakeDirectories(const std::string& path) {
    if (path.empty()) return false;
    // Starting at 1 skips the leading slash, so no empty prefix is tried: "/a/b" gives "/a" and
    // then "/a/b".
    for (size_t i = 1; i <= path.size(); ++i) {
        if (i == path.size() || path[i] == '/') {
            const std::string prefix = path.substr(0, i);
            // Another process may make the folder between the check and mkdir, so EEXIST is no
            // failure. The last check still refuses a plain file of that name.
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
    // readlink adds no terminator, so the string is built from the returned length.
    std::string path(buffer, static_cast<size_t>(n));
    const size_t slash = path.rfind('/');
    // "/usr/bin/tool" gives "/usr/bin"; for "/tool" the slash itself is kept, so the result is "/"
    // and not empty.
    return slash == std::string::npos ? std::string{} : path.substr(0, slash == 0 ? 1 : slash);
}

// Follows the order of ProgramFolder but makes nothing, so it can be asked before anything may be
// written. A forced folder is returned here even if it could not be made.
std::string ProgramFolderPath() {
    if (const char* forced = std::getenv("VELTA_PROGRAM_FOLDER"); forced && *forced) return forced;
    const std::string module = ModuleDirectory();
    if (!module.empty() && ::access(module.c_str(), W_OK) == 0) return module;
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) return std::string(xdg) + "/velta-recovery";
    if (const char* home = std::getenv("HOME"); home && *home) return std::string(home) + "/.local/share/velta-recovery";
    return {};
}

std::string ProgramFolder() {
    if (const char* forced = std::getenv("VELTA_PROGRAM_FOLDER"); forced && *forced) {
        // A forced folder that cannot be made is passed over, and the search goes on as if it had
        // not been set.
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

namespace {

std::mutex g_placeMutex;
OwnFilesPlace g_place;
bool g_everHeld = false;
// Survives a hold, which resets g_place only; PlaceOwnFilesAtEnd reads it to go back to the
// earlier choice.
std::optional<OwnFilesPlace> g_lastPlaced;
std::function<void(const OwnFilesPlace&)> g_placedHook;
std::function<void()> g_heldHook;

// The folder itself, or the nearest one above it that exists: what a folder yet to be made would lie on.
std::string NearestExistingFolder(std::string path) {
    // Climbs one level at a time: for "/media/x/new/dir" with only "/media/x" there, it returns
    // "/media/x". A relative path with no existing part gives an empty string.
    while (!path.empty() && !IsDirectory(path)) {
        const size_t slash = path.rfind('/');
        if (slash == std::string::npos) return {};
        path = slash == 0 ? "/" : path.substr(0, slash);
    }
    return path;
}

// A folder of ours in a place others can write to: made private, and taken only when it is ours and no link.
bool MakePrivateFolder(const std::string& path) {
    if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return false;
    struct stat st {};
    // lstat looks at the link itself, so a link is refused even if it leads to a good folder. The
    // mask refuses access for group or others: an existing folder with mode 0755 fails, as 0755 &
    // 077 is 055.
    return ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::getuid() && (st.st_mode & 077) == 0;
}

struct Candidate {
    std::string folder;
    OwnFilesState state;
    bool shared;  // under a folder other users write to
};

// The order is the preference: the program folder, the user's runtime folder, then the temporary
// folder. The user number in the last name keeps users apart in a folder they share.
std::vector<Candidate> Candidates() {
    std::vector<Candidate> out;
    if (const std::string program = ProgramFolderPath(); !program.empty()) out.push_back({program, OwnFilesState::kProgramFolder, false});
    if (const std::string runtime = RuntimeFolder(); !runtime.empty())
        out.push_back({runtime + "/velta-recovery", OwnFilesState::kElsewhere, false});
    const char* tmp = std::getenv("TMPDIR");
    const std::string temp = tmp != nullptr && *tmp ? tmp : "/tmp";
    if (IsDirectory(temp)) out.push_back({temp + "/velta-recovery-" + std::to_string(::getuid()), OwnFilesState::kElsewhere, true});
    return out;
}

OwnFilesPlace SetPlace(const OwnFilesPlace& place) {
    std::function<void(const OwnFilesPlace&)> hook;
    {
        std::lock_guard<std::mutex> lock(g_placeMutex);
        g_place = place;
        g_lastPlaced = place;
        // The hook is copied under the lock and called after it is released, so it may itself call
        // functions here that take the mutex.
        hook = g_placedHook;
    }
    if (hook) hook(place);
    return place;
}


constexpr const char* kScratchPrefix = "velta-scratch-";

std::string g_toolkitRuntime;
std::string g_scratch;  // made in this place; removed when the place changes and at exit

// Defined after the mutex and g_scratch, so it is destroyed before them and its destructor can
// still use both. A process that ends without running destructors leaves its folder for
// SweepScratchLeftovers.
struct ScratchAtExit {
    ~ScratchAtExit() { RemoveScratchFolder(); }
} g_scratchAtExit;

void RemoveTree(const std::string& path) {
    // With an error code a failed removal does not throw, which matters since this also runs from
    // a destructor at exit. Links inside the tree are removed, not followed.
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
}

}  // namespace

std::string RuntimeFolder() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime == nullptr || *runtime != '/' || !IsDirectory(runtime)) return {};
    std::lock_guard<std::mutex> lock(g_placeMutex);
    // A folder the toolkit was given is not offered as the user's own. The match is on the exact
    // text, and callers then see the same empty result as when none is set.
    return g_toolkitRuntime == runtime ? std::string() : std::string(runtime);
}

void SetToolkitRuntimeFolder(const std::string& folder) {
    std::lock_guard<std::mutex> lock(g_placeMutex);
    g_toolkitRuntime = folder;
}

std::string PreSourceReportFolder() {
    const std::string runtime = RuntimeFolder();
    return runtime.empty() ? ProgramFolderPath() : runtime;
}

std::string ScratchFolder() {
    // The place and folder are read before the lock is taken below, because both calls take the
    // same mutex.
    const OwnFilesPlace place = CurrentOwnFilesPlace();
    if (place.state == OwnFilesState::kHeld || place.state == OwnFilesState::kNowhere) return {};
    const std::string own = OwnFilesFolder();
    if (own.empty()) return {};
    const std::string folder = own + "/" + kScratchPrefix + std::to_string(::getpid());
    std::lock_guard<std::mutex> lock(g_placeMutex);
    // The folder is reused while its name is unchanged and it still exists. The name follows the
    // place and the process, as in "velta-scratch-4321", so a new place removes the old folder
    // first.
    if (g_scratch == folder && IsDirectory(folder)) return folder;
    if (!g_scratch.empty()) RemoveTree(g_scratch);
    g_scratch.clear();
    if (!MakePrivateFolder(folder)) return {};
    g_scratch = folder;
    return folder;
}

void RemoveScratchFolder() {
    std::lock_guard<std::mutex> lock(g_placeMutex);
    if (!g_scratch.empty()) RemoveTree(g_scratch);
    g_scratch.clear();
}

// Removes folders named prefix plus a process number once that process is gone. Signal 0 only asks
// whether it exists: just ESRCH counts as ended, so a process of another user, which gives EPERM,
// keeps its folder. Paths are gathered first and removed after the listing is closed, so the
// folder does not change while it is read.
void RemoveEndedProcessFolders(const std::string& folder, const std::string& prefix) {
    if (folder.empty()) return;
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr) return;
    std::vector<std::string> ended;
    while (const dirent* e = ::readdir(dir)) {
        const std::string name = e->d_name;
        if (name.compare(0, prefix.size(), prefix) != 0) continue;
        const std::string digits = name.substr(prefix.size());
        // Nine digits at most keep the number within pid_t, as 999999999 is below 2147483647.
        // Names with anything else after the prefix are left alone.
        if (digits.empty() || digits.size() > 9 || digits.find_first_not_of("0123456789") != std::string::npos) continue;
        const pid_t pid = static_cast<pid_t>(std::stol(digits));
        // A process of that number still running may be another copy of the program: its folder stays.
        if (pid == ::getpid() || ::kill(pid, 0) == 0 || errno != ESRCH) continue;
        ended.push_back(folder + "/" + name);
    }
    ::closedir(dir);
    for (const std::string& path : ended) {
        // Checked again just before removal: only a real folder owned by this user goes, not a
        // link or a file.
        struct stat st {};
        if (::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::getuid()) RemoveTree(path);
    }
}

void SweepScratchLeftovers(const std::string& folder) { RemoveEndedProcessFolders(folder, kScratchPrefix); }

namespace {

// Holds the files in memory again; a new job's hold waits for a first hold, which the program's start makes.
void HoldAgain(bool newSource) {
    std::function<void()> hook;
    {
        std::lock_guard<std::mutex> lock(g_placeMutex);
        if (newSource && !g_everHeld) return;
        g_everHeld = true;
        g_place = {OwnFilesState::kHeld, {}};
        // What the last job showed is done with; its folder was judged against that job's source only.
        if (!g_scratch.empty()) RemoveTree(g_scratch);
        g_scratch.clear();
        hook = g_heldHook;
    }
    if (hook) hook();
}

}  // namespace

void HoldOwnFiles() { HoldAgain(false); }

void HoldOwnFilesForNewSource() { HoldAgain(true); }

bool OwnFilesHeld() {
    std::lock_guard<std::mutex> lock(g_placeMutex);
    return g_place.state == OwnFilesState::kHeld;
}

// Stays true after the files are placed, unlike OwnFilesHeld; only ForgetOwnFilesForTests resets
// it.
bool OwnFilesManaged() {
    std::lock_guard<std::mutex> lock(g_placeMutex);
    return g_everHeld;
}

OwnFilesPlace CurrentOwnFilesPlace() {
    std::lock_guard<std::mutex> lock(g_placeMutex);
    return g_place;
}

std::string OwnFilesFolder() {
    const OwnFilesPlace place = CurrentOwnFilesPlace();
    // The program folder state with no path is resolved at the time of the call, which may make
    // the folder. While held, or with no place found, the stored path is empty and so is the
    // result.
    return place.state == OwnFilesState::kProgramFolder && place.folder.empty() ? ProgramFolder() : place.folder;
}

OwnFilesPlace PlaceOwnFiles(const LiesOnSource& liesOnSource) {
    OwnFilesPlace place{OwnFilesState::kNowhere, {}};
    for (const Candidate& c : Candidates()) {
        // The folder may not exist yet, so its nearest existing parent is judged. This comes
        // before anything is made, since making the folder first could already write to the
        // source.
        const std::string existing = NearestExistingFolder(c.folder);
        // With no test given, no candidate is ruled out by the source.
        if (existing.empty() || (liesOnSource && liesOnSource(existing))) continue;
        // A folder that cannot be made moves the search to the next candidate. If none is left,
        // kNowhere is still published, so the hook runs in that case too.
        if (c.shared ? MakePrivateFolder(c.folder) : MakeDirectories(c.folder)) {
            place = {c.state, c.folder};
            break;
        }
    }
    return SetPlace(place);
}

OwnFilesPlace PlaceOwnFilesAtEnd() {
    std::optional<OwnFilesPlace> last;
    {
        std::lock_guard<std::mutex> lock(g_placeMutex);
        if (g_place.state != OwnFilesState::kHeld) return g_place;
        // Copied under the lock, which is then released because PlaceOwnFiles and SetPlace take it
        // themselves.
        last = g_lastPlaced;
    }
    // Nothing was read as a source: the program folder is safe.
    if (!last) return PlaceOwnFiles(nullptr);
    // The folder may have been removed since it was chosen, so it is made again if needed; if that
    // fails the place becomes kNowhere instead of a path that does not exist.
    if (!last->folder.empty() && !MakeDirectories(last->folder)) last = OwnFilesPlace{OwnFilesState::kNowhere, {}};
    return SetPlace(*last);
}

void ForgetOwnFilesForTests() {
    std::lock_guard<std::mutex> lock(g_placeMutex);
    g_everHeld = false;
    g_lastPlaced.reset();
    g_place = OwnFilesPlace{};
    g_placedHook = nullptr;
    g_heldHook = nullptr;
}

// The hook hears of later placements only; a place already set is not reported to it.
void SetOwnFilesPlacedHook(std::function<void(const OwnFilesPlace&)> hook) {
    std::lock_guard<std::mutex> lock(g_placeMutex);
    g_placedHook = std::move(hook);
}

void SetOwnFilesHeldHook(std::function<void()> hook) {
    std::lock_guard<std::mutex> lock(g_placeMutex);
    g_heldHook = std::move(hook);
}

std::vector<std::string> ResourceFolders() {
    std::vector<std::string> folders;
    const std::string module = ModuleDirectory();
    // The program's own folder comes first, so a resource beside the program wins over one of the
    // same name in the shared folder.
    if (!module.empty()) folders.push_back(module);
    folders.push_back(VELTA_SHARE_DIR);
    return folders;
}

std::string FindResource(const std::string& name) {
    for (const std::string& folder : ResourceFolders()) {
        const std::string path = folder + "/" + name;
        // Only existence is tested, so the caller may still fail to open the path it gets.
        if (::access(path.c_str(), F_OK) == 0) return path;
    }
    return {};
}

}  // namespace velta
