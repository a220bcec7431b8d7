// New-name-then-rename commits of state files, with the flushes that make the rename mean the bytes are there.
#include "engine/scanstate/StateFileCommit.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "engine/scanstate/CRSData.h"
#include "platform/Log.h"

namespace velta::scanstate {
namespace {

// Replaces state files through a temporary sibling: a name is reserved in the target's folder, the
// bytes are written and synced, and a rename or link then publishes them. The order matters, since
// a name published before its data is flushed could point at incomplete content after a crash.
// SaveScanStateFile runs the whole sequence for a stream writer, while the copy and commit helpers
// serve callers that bring their own file. Failures are mostly passed on through errno, which is
// why it is saved around clean-up calls.
bool SyncFile(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

bool WriteAll(int fd, const char* p, size_t n) {
    while (n > 0) {
        const ssize_t w = ::write(fd, p, n);
        // An interrupted call wrote nothing and is repeated; a short write advances the pointer,
        // so 40000 of 65536 bytes leaves 25536 for the next round.
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return false;
        p += w;
        n -= static_cast<size_t>(w);
    }
    return true;
}

}  // namespace

std::string MakeSiblingName(const std::string& target) {
    std::vector<char> name(target.begin(), target.end());
    // mkostemp replaces the six X characters in place, so it needs a writable, terminated buffer.
    // Keeping the target's path as the prefix puts the file in the same folder, where a rename
    // does not cross file systems.
    for (char c : std::string(".XXXXXX")) name.push_back(c);
    name.push_back('\0');
    const int fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0) return {};
    ::close(fd);
    return std::string(name.data());
}

bool SyncFolderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    // "state.rdf" gives ".", "/state.rdf" gives "/" and "/a/state.rdf" gives "/a".
    const std::string folder = slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

bool CommitOver(const std::string& written, const std::string& target) {
    if (!SyncFile(written) || ::rename(written.c_str(), target.c_str()) != 0) {
        // unlink may overwrite errno, and callers report the sync or rename error from it.
        const int err = errno;
        ::unlink(written.c_str());
        errno = err;
        return false;
    }
    // The rename has already happened here, so the result of the folder flush does not change the
    // answer.
    SyncFolderOf(target);
    return true;
}

bool CommitAsNew(const std::string& written, const std::string& target) {
    // link() refuses an existing name, so two commits to one name cannot both win.
    const bool ok = SyncFile(written) && ::link(written.c_str(), target.c_str()) == 0;
    const int err = errno;
    ::unlink(written.c_str());
    if (ok) SyncFolderOf(target);
    errno = err;
    return ok;
}

std::string CopyToSibling(const std::string& source, const std::string& target) {
    const int in = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) return {};
    const std::string sibling = MakeSiblingName(target);
    if (sibling.empty()) {
        ::close(in);
        return {};
    }
    const int out = ::open(sibling.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    bool ok = out >= 0;
    std::vector<char> buffer(1 << 16);
    while (ok) {
        const ssize_t n = ::read(in, buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR) continue;
        // An error clears ok before the shared break, while end of file leaves it true.
        if (n < 0) ok = false;
        if (n <= 0) break;
        ok = WriteAll(out, buffer.data(), static_cast<size_t>(n));
    }
    // Some file systems report a delayed write error only at close, so a failing close also
    // discards the copy.
    if (out >= 0 && ::close(out) != 0) ok = false;
    ::close(in);
    if (!ok) {
        ::unlink(sibling.c_str());
        return {};
    }
    return sibling;
}

bool SameFile(const std::string& a, const std::string& b) {
    struct stat sa {}, sb {};
    // stat follows symbolic links, so a link and its destination compare as the same file; a path
    // that cannot be examined gives false.
    if (::stat(a.c_str(), &sa) != 0 || ::stat(b.c_str(), &sb) != 0) return false;
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

bool SaveScanStateFile(CRSDataEx& writer, const std::string& target, const std::function<void(IRSData&)>& write,
                       std::string& reason) {
    reason.clear();
    const std::string written = MakeSiblingName(target);
    if (written.empty()) {
        reason = std::strerror(errno);
        return false;
    }
    if (!writer.Open(written.c_str(), true)) {
        reason = std::strerror(errno);
        ::unlink(written.c_str());
        return false;
    }
    int code = 0;
    try {
        write(writer);
    } catch (const CRSException& e) {
        code = e.GetErrorCode();
        ReleaseTrace("RS Exception:%d", code);
    }
    // Closing comes before the failure check and the commit, so neither looks at a file still
    // being written.
    writer.Close();
    // A failed write is told by its errno; any other stop by the stream's code.
    if (writer.WriteFailed()) {
        reason = std::strerror(writer.WriteErrno());
    } else if (code != 0) {
        reason = "the scan state cannot be written (code " + std::to_string(code) + ")";
    }
    if (!reason.empty()) {
        ::unlink(written.c_str());
        return false;
    }
    // CommitOver removes the sibling itself when it fails, so no unlink is needed here.
    if (!CommitOver(written, target)) {
        reason = std::strerror(errno);
        return false;
    }
    return true;
}

}  // namespace velta::scanstate
