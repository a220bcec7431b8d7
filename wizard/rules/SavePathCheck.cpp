// Target-folder checks: the text of the path, then the folder and its file system, then a real file made and
// removed, since permissions, ACLs and read-only binds are only known by trying.
#include "wizard/rules/SavePathCheck.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <string_view>
#include <unistd.h>

namespace {

// Checks a target folder from the cheapest test to the most intrusive one. ValidateSavePath looks
// at the text first, then lets FolderCode stat the path, then asks the passed reader about the
// file system, and creates a probe file only when all of that passed. The first failure decides
// the code, which SavePathErrorStringId turns into a message id. ProbeFolderWritable can also be
// called alone, after a validation that left the probe out.
constexpr int kFirstMessageId = 148;
constexpr int kUnknownErrorId = 160;
// Names tried after the probe's own when each is taken.
constexpr int kProbeNameTries = 100;

// Compares whole components, so "/a/../b" is caught and "/a..b" is not. When no slash is left,
// find gives npos and min cuts it to the path's length, which makes the last component end there.
bool HasDotComponent(const std::string& path) {
    size_t start = 0;
    while (start <= path.size()) {
        const size_t end = std::min(path.find('/', start), path.size());
        const std::string_view part(path.data() + start, end - start);
        if (part == "." || part == "..") return true;
        start = end + 1;
    }
    return false;
}

bool HasControlCharacter(const std::string& path) {
    for (const char c : path) {
        // Where char is signed, bytes of UTF-8 names from 0x80 up would be negative and pass as
        // below 0x20; the cast prevents that.
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7f) return true;
    }
    return false;
}

int FolderCode(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        if (errno == ENOENT || errno == ENOTDIR) return kSavePathNoDrive;
        if (errno == EACCES) return kSavePathNotWritable;
        return kSavePathNotReady;
    }
    // Something that exists but is not a folder gets the same code as a missing one.
    return S_ISDIR(st.st_mode) ? kSavePathOk : kSavePathNoDrive;
}

std::string ProbeName(int attempt) {
    if (attempt == 0) return kWritabilityProbeName;
    return "!t_1_e_s_2_3_t." + std::to_string(attempt) + ".tst";
}

}  // namespace

bool ProbeFolderWritable(const std::string& folder) {
    // Creating and removing both go through this descriptor, so they hit the same folder even if
    // the path is renamed in between.
    const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0) return false;
    bool ok = false;
    for (int attempt = 0; attempt < kProbeNameTries; ++attempt) {
        const std::string name = ProbeName(attempt);
        const int fd = ::openat(dir, name.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0) {
            // Only a taken name is worth another try; any other error would not depend on the
            // name. If all 100 names are taken the result is false.
            if (errno == EEXIST) continue;
            break;
        }
        const bool closed = ::close(fd) == 0;
        // unlinkat stands first in the condition so that the file is removed even when close
        // failed.
        ok = ::unlinkat(dir, name.c_str(), 0) == 0 && closed;
        break;
    }
    ::close(dir);
    return ok;
}

int ValidateSavePath(const std::string& path, const TargetFileSystemReader& read, bool probeFile) {
    if (path.size() > kMaxSavePathLength) return kSavePathTooLong;
    if (path.empty()) return kSavePathEmpty;
    if (path[0] != '/') return kSavePathInvalidName;
    if (HasDotComponent(path)) return kSavePathInvalid;
    if (HasControlCharacter(path)) return kSavePathInvalidSymbol;
    if (const int code = FolderCode(path); code != kSavePathOk) return code;
    const TargetFileSystem target = read(path);
    // Needs removable to be set even when the reader reports an error, as ReadTargetFileSystem
    // does.
    if (target.error == ENOMEDIUM) return target.removable ? kSavePathNoDisk : kSavePathNotReady;
    if (target.error == EIO) return kSavePathNotReady;
    // Errors other than the two above do not reject the folder here; the probe then decides, if it
    // is asked for.
    if (target.error == 0 && (target.readOnly || target.mountType == "iso9660" || target.mountType == "udf")) {
        return kSavePathNotWritable;
    }
    return !probeFile || ProbeFolderWritable(path) ? kSavePathOk : kSavePathNotWritable;
}

int SavePathErrorStringId(int code) {
    if (code == kSavePathOk) return 0;
    // Codes 1 to 12 map in order onto 148 to 159: code 7 gives 148 + 7 - 1 = 154. A new code
    // inserted in the middle would shift the messages after it.
    if (code >= kSavePathNoDisk && code <= kSavePathEmpty) return kFirstMessageId + code - 1;
    return kUnknownErrorId;
}
