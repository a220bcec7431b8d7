// Output folders and files over openat/mkdirat, with errno told in the Windows codes the writer expects.
#include "FileOutput.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <random>
#include <system_error>

namespace velta {

namespace {

// Seconds between 1601-01-01 and 1970-01-01, and FILETIME ticks per second.
constexpr int64_t kEpochDifferenceSeconds = 11644473600LL;
constexpr uint64_t kTicksPerSecond = 10000000ULL;
constexpr mode_t kNewFileMode = 0666;  // narrowed by the umask
constexpr mode_t kNewFolderMode = 0777;

// close may overwrite errno, and ReopenEmptied still has to translate the error that came before
// it.
int CloseKeepingErrno(int fd) {
    const int saved = errno;
    const int r = ::close(fd);
    errno = saved;
    return r;
}

}  // namespace

// forDirectory matters for EEXIST alone. ELOOP is what open gives for a link under O_NOFOLLOW, so
// a refused link reads as access denied.
int WinErrorFromErrno(int err, bool forDirectory) {
    switch (err) {
    case 0: return kWinErrorSuccess;
    case ENOENT:
    case ENOTDIR: return kWinErrorPathNotFound;
    case ENAMETOOLONG: return kWinErrorFilenameExcedRange;
    case EEXIST: return forDirectory ? kWinErrorAlreadyExists : kWinErrorFileExists;
    case EACCES:
    case EPERM:
    case EISDIR:
    case ELOOP: return kWinErrorAccessDenied;
    case EROFS: return kWinErrorWriteProtect;
    case ETXTBSY:
    case EBUSY: return kWinErrorSharingViolation;
    case ENOSPC:
    case EDQUOT:
    case EFBIG: return kWinErrorDiskFull;
    case EMFILE:
    case ENFILE: return kWinErrorTooManyOpenFiles;
    case EINVAL: return kWinErrorInvalidName;
    default: return kWinErrorGenFailure;
    }
}

struct timespec FileTimeToTimespec(uint64_t fileTime) {
    struct timespec ts{};
    if (fileTime == 0) {
        ts.tv_nsec = UTIME_OMIT;
        return ts;
    }
    // 116444736000000015 ticks give 11644473600 s, hence 0 after the subtraction, and 15 ticks
    // left over, or 1500 ns. Half a second before 1970 gives -1 s and 500000000 ns: the
    // nanoseconds stay positive, as timespec wants.
    const int64_t seconds = static_cast<int64_t>(fileTime / kTicksPerSecond) - kEpochDifferenceSeconds;
    ts.tv_sec = static_cast<time_t>(seconds);
    ts.tv_nsec = static_cast<long>((fileTime % kTicksPerSecond) * 100);
    return ts;
}

// Closes the file held so far, then takes the descriptor and leaves -1 behind, so that the other
// object's destructor does not close it. The move constructor relies on this too, starting from
// the members' defaults.
OutputFile& OutputFile::operator=(OutputFile&& other) noexcept {
    if (this != &other) {
        Close();
        m_fd = other.m_fd;
        m_lastError = other.m_lastError;
        m_lastErrno = other.m_lastErrno;
        m_position = other.m_position;
        other.m_fd = -1;
    }
    return *this;
}

// Must be taken while the file is open. Otherwise known stays false, and IsSame then matches
// nothing.
FileIdentity OutputFile::Identity() const {
    struct stat st{};
    if (m_fd < 0 || ::fstat(m_fd, &st) != 0) return {};
    return {static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino), true};
}

void OutputFile::Fail(int err) {
    m_lastErrno = err;
    m_lastError = WinErrorFromErrno(err, false);
}

// m_position grows with each partial write, so after a failure it still counts the bytes that went
// out.
bool OutputFile::Write(const void* buffer, size_t length) {
    const auto* p = static_cast<const uint8_t*>(buffer);
    while (length > 0) {
        const ssize_t n = ::write(m_fd, p, length);
        if (n < 0) {
            if (errno == EINTR) continue;
            Fail(errno);
            return false;
        }
        // No progress without an errno is reported as a full disk; looping on would never end.
        if (n == 0) {
            Fail(ENOSPC);
            return false;
        }
        p += n;
        length -= static_cast<size_t>(n);
        m_position += static_cast<uint64_t>(n);
    }
    return true;
}

uint64_t OutputFile::CopyFrom(int source, uint64_t byteOffset, uint64_t length) {
    uint64_t done = 0;
    while (done < length && byteOffset + done <= static_cast<uint64_t>(INT64_MAX)) {
        // The explicit offset leaves the source descriptor's own position alone, while the null
        // one makes the kernel advance this file's position.
        auto from = static_cast<off_t>(byteOffset + done);
        const ssize_t n = ::copy_file_range(source, &from, m_fd, nullptr, static_cast<size_t>(length - done), 0);
        if (n < 0 && errno == EINTR) continue;
        // Ends the copy without calling Fail, so LastError does not tell a refusal from the end of
        // the source; the count is the only answer.
        if (n <= 0) break;
        done += static_cast<uint64_t>(n);
        m_position += static_cast<uint64_t>(n);
    }
    return done;
}

bool OutputFile::Skip(uint64_t length) {
    if (length == 0) return true;
    // Keeps the position within a signed 64-bit file offset; written as a subtraction because the
    // sum could wrap.
    if (length > static_cast<uint64_t>(INT64_MAX) - m_position) {
        Fail(EFBIG);
        return false;
    }
    // Seeking alone does not change the size. After 100 bytes written and Skip(4096) the file
    // still has 100, until a further Write or EndAtPosition makes it reach 4196.
    if (::lseek(m_fd, static_cast<off_t>(length), SEEK_CUR) < 0) {
        Fail(errno);
        return false;
    }
    m_position += length;
    return true;
}

// Also cuts off whatever lies beyond the position, such as the old tail of a longer file opened by
// OpenAlwaysFile.
bool OutputFile::EndAtPosition() {
    if (::ftruncate(m_fd, static_cast<off_t>(m_position)) != 0) {
        Fail(errno);
        return false;
    }
    return true;
}

bool OutputFile::Rewind() {
    if (::lseek(m_fd, 0, SEEK_SET) < 0) {
        Fail(errno);
        return false;
    }
    m_position = 0;
    return true;
}

// Shares its position with Write, so reading back what was written takes a Rewind first. A count
// below length means the end of the file.
int64_t OutputFile::Read(void* buffer, size_t length) {
    auto* p = static_cast<uint8_t*>(buffer);
    size_t done = 0;
    while (done < length) {
        const ssize_t n = ::read(m_fd, p + done, length - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            Fail(errno);
            return -1;
        }
        if (n == 0) break;
        done += static_cast<size_t>(n);
    }
    m_position += done;
    return static_cast<int64_t>(done);
}

bool OutputFile::SetTimes(uint64_t accessTime, uint64_t modificationTime) {
    const struct timespec times[2] = {FileTimeToTimespec(accessTime), FileTimeToTimespec(modificationTime)};
    if (::futimens(m_fd, times) != 0) {
        Fail(errno);
        return false;
    }
    return true;
}

bool OutputFile::SetReadOnly() {
    struct stat st{};
    // The mask drops the three write bits and keeps the rest: 0644 becomes 0444. Permissions are
    // checked on opening, so this descriptor can still write.
    if (::fstat(m_fd, &st) != 0 || ::fchmod(m_fd, st.st_mode & 07555) != 0) {
        Fail(errno);
        return false;
    }
    return true;
}

bool OutputFile::Close() {
    if (m_fd < 0) return true;
    const int r = ::close(m_fd);
    // Forgotten before the result is looked at: Linux frees the descriptor even when close fails,
    // and a second close could hit a number already reused. EINTR therefore counts as closed.
    m_fd = -1;
    m_position = 0;
    if (r != 0 && errno != EINTR) {
        Fail(errno);
        return false;
    }
    return true;
}

OutputFolder& OutputFolder::operator=(OutputFolder&& other) noexcept {
    if (this != &other) {
        Close();
        m_fd = other.m_fd;
        other.m_fd = -1;
    }
    return *this;
}

// Lets go of the old folder first, so a failed Open leaves this object closed.
int OutputFolder::Open(const std::string& path) {
    Close();
    m_fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    return m_fd < 0 ? WinErrorFromErrno(errno, true) : kWinErrorSuccess;
}

void OutputFolder::Close() {
    if (m_fd >= 0) ::close(m_fd);
    m_fd = -1;
}

int OutputFolder::CreateSubfolder(const std::string& name, OutputFolder& out) const {
    // A slash would lead out of this one folder, and c_str() would end at an embedded NUL, making
    // "a" out of "a\0b".
    if (name.find('/') != std::string::npos || name.find('\0') != std::string::npos) return kWinErrorInvalidName;
    if (::mkdirat(m_fd, name.c_str(), kNewFolderMode) != 0) return WinErrorFromErrno(errno, true);
    const int fd = ::openat(m_fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return WinErrorFromErrno(errno, true);
    // Closed only once the new folder is open: a failure leaves out as it was, and out may even be
    // this same folder.
    out.Close();
    out.m_fd = fd;
    return kWinErrorSuccess;
}

// Overwrites m_fd without closing it, so each caller closes the old file first.
void OutputFile::Adopt(int fd) {
    m_fd = fd;
    m_position = 0;
    m_lastError = 0;
    m_lastErrno = 0;
}

int OutputFolder::CreateNewFile(const std::string& name, OutputFile& out) const {
    if (name.find('/') != std::string::npos || name.find('\0') != std::string::npos) return kWinErrorInvalidName;
    // O_RDWR rather than write-only, so that the file can be rewound and read back.
    const int fd = ::openat(m_fd, name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, kNewFileMode);
    if (fd < 0) return WinErrorFromErrno(errno, false);
    out.Close();
    out.Adopt(fd);
    return kWinErrorSuccess;
}

int OutputFolder::CreateAnonymousFile(OutputFile& out) const {
    // "." names the folder itself, where O_TMPFILE makes an inode without a name.
    int fd = ::openat(m_fd, ".", O_RDWR | O_TMPFILE | O_CLOEXEC, 0600);
    if (fd < 0) {
        // File systems without O_TMPFILE: an exclusive random name, unlinked at once.
        std::random_device seed;
        std::mt19937_64 random(seed());
        for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
            char name[32];
            // The prefix's 11 characters, 16 hex digits and the NUL take 28 of the 32 bytes.
            std::snprintf(name, sizeof name, ".velta-tmp-%016llx", static_cast<unsigned long long>(random()));
            fd = ::openat(m_fd, name, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
            if (fd >= 0) {
                ::unlinkat(m_fd, name, 0);
            } else if (errno != EEXIST) {
                // Only a name already taken is worth another try; other errors would meet the next
                // name as well.
                break;
            }
        }
    }
    if (fd < 0) return WinErrorFromErrno(errno, false);
    out.Close();
    out.Adopt(fd);
    return kWinErrorSuccess;
}

// Compares device and inode without following links, so a link put under this name does not match
// even when it points to the file.
bool OutputFolder::IsSame(const std::string& name, const FileIdentity& file) const {
    struct stat byName{};
    if (!file.known || ::fstatat(m_fd, name.c_str(), &byName, AT_SYMLINK_NOFOLLOW) != 0) return false;
    return byName.st_dev == file.device && byName.st_ino == file.inode;
}

bool OutputFolder::RemoveIfSame(const std::string& name, const FileIdentity& file) const {
    return IsSame(name, file) && ::unlinkat(m_fd, name.c_str(), 0) == 0;
}

int OutputFolder::RenameIfSame(const std::string& from, const std::string& to, const FileIdentity& file) const {
    if (to.find('/') != std::string::npos || to.find('\0') != std::string::npos) return kWinErrorInvalidName;
    if (!IsSame(from, file)) return kWinErrorFileNotFound;
    if (::renameat2(m_fd, from.c_str(), m_fd, to.c_str(), RENAME_NOREPLACE) == 0) return kWinErrorSuccess;
    // These two mean that the flag or the call is not supported. Others, EEXIST among them, are
    // real answers and go back to the caller.
    if (errno != EINVAL && errno != ENOSYS) return WinErrorFromErrno(errno, false);
    // File systems without the no-replace rename: a second link is just as exclusive.
    if (::linkat(m_fd, from.c_str(), m_fd, to.c_str(), 0) != 0) return WinErrorFromErrno(errno, false);
    ::unlinkat(m_fd, from.c_str(), 0);
    return kWinErrorSuccess;
}

namespace {

// Hands the descriptor back through fdOut because Adopt is private and open only to the named
// friends. out is closed only after the checks, so on failure it keeps its file.
int OpenRegularFile(const std::string& path, int flags, OutputFile& out, int& fdOut) {
    const int fd = ::open(path.c_str(), flags | O_NOFOLLOW | O_CLOEXEC, kNewFileMode);
    if (fd < 0) return WinErrorFromErrno(errno, false);
    struct stat st{};
    // Devices, pipes and the like can be opened by path too; they are turned away here as access
    // denied.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        CloseKeepingErrno(fd);
        return kWinErrorAccessDenied;
    }
    out.Close();
    fdOut = fd;
    return kWinErrorSuccess;
}

}  // namespace

// Existing content stays and the position starts at 0, so writing overwrites from the front.
int OpenAlwaysFile(const std::string& path, OutputFile& out) {
    int fd = -1;
    const int err = OpenRegularFile(path, O_RDWR | O_CREAT, out, fd);
    if (err != kWinErrorSuccess) return err;
    out.Adopt(fd);
    return kWinErrorSuccess;
}

int CreateAlwaysFile(const std::string& path, OutputFile& out) {
    int fd = -1;
    const int err = OpenRegularFile(path, O_RDWR | O_CREAT | O_TRUNC, out, fd);
    if (err != kWinErrorSuccess) return err;
    out.Adopt(fd);
    return kWinErrorSuccess;
}

int CreateMemoryFile(const std::string& name, OutputFile& out) {
    // The name is only a label for the memory file: it makes no path, and equal names do not
    // clash.
    const int fd = ::memfd_create(name.c_str(), MFD_CLOEXEC);
    if (fd < 0) return WinErrorFromErrno(errno, false);
    out.Close();
    out.Adopt(fd);
    return kWinErrorSuccess;
}

int ReopenEmptied(int fd, OutputFile& out) {
    // A duplicate shares the file position with fd, so the seek below, and later writes through
    // out, move fd's position as well.
    const int own = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (own < 0) return WinErrorFromErrno(errno, false);
    if (::ftruncate(own, 0) != 0 || ::lseek(own, 0, SEEK_SET) != 0) {
        CloseKeepingErrno(own);
        return WinErrorFromErrno(errno, false);
    }
    out.Close();
    out.Adopt(own);
    return kWinErrorSuccess;
}

bool CreateDirectoryPath(const std::string& path) {
    std::error_code ec;
    std::filesystem::create_directories(path, ec);
    // The creation error is ignored on purpose of this check, which answers for new and already
    // existing folders alike.
    return std::filesystem::is_directory(path, ec);
}

bool GetFreeBytesForUser(const std::string& path, uint64_t& out) {
    struct statvfs st{};
    if (::statvfs(path.c_str(), &st) != 0) return false;
    // f_bavail leaves out the blocks reserved for root and counts in units of f_frsize: 1000
    // blocks of 4096 give 4096000 bytes.
    out = static_cast<uint64_t>(st.f_bavail) * static_cast<uint64_t>(st.f_frsize);
    return true;
}

}  // namespace velta
