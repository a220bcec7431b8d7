// Reading, checking and rewriting an image's slice list.
#include "views/diskimage/SliceListFile.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/ReadOnlyFile.h"
#include "storage/image/CImageFile.h"
#include "storage/image/ImageHeader.h"

namespace {

// A list names at most 59 slices; even with paths of 4096 bytes it stays far below this.
constexpr uint64_t kMaxListBytes = 1 << 20;
constexpr const char* kTempSuffix = ".tmp";

// One write may take only part of the bytes, so the loop goes on from done until all are out. An
// interrupted call is tried again; a return of 0 counts as failure, which keeps the loop from
// spinning without progress.
bool WriteAll(int fd, const std::string& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

}  // namespace

// "C:\img\a.001" gives "a.001", while a bare "a.001" gives an empty text, not the name itself.
std::string GetFileNamePart(const std::string& path) {
    const size_t cut = path.find_last_of("/\\");
    return cut == std::string::npos ? std::string() : path.substr(cut + 1);
}

bool SliceFileOpens(const std::string& path) {
    velta::ReadOnlyFile file;
    return OpenRegularFileForReading(file, path);
}

bool ReadSliceListLines(const std::string& listPath, SliceListLines& out) {
    out = {};
    velta::ReadOnlyFile file;
    uint64_t size = 0;
    // The size is checked before the buffer is allocated, so a huge file named as a list costs no
    // memory.
    if (!OpenRegularFileForReading(file, listPath) || !file.SizeBytes(size) || size > kMaxListBytes) return false;
    std::string bytes(static_cast<size_t>(size), '\0');
    if (size > 0 && file.ReadAt(bytes.data(), bytes.size(), 0) != static_cast<int64_t>(size)) return false;
    // "a\r\nb" gives the lines "a" and "b" with the flags true and false. A final LF puts at on
    // the end of the bytes, so it adds no empty line after it.
    for (size_t at = 0; at < bytes.size();) {
        const size_t lf = bytes.find('\n', at);
        const size_t end = lf == std::string::npos ? bytes.size() : lf;
        std::string line = bytes.substr(at, end - at);
        // This has to be worked out before the CR is taken off below. A last line "b\r" without LF
        // loses its CR too, but its flag stays false.
        const bool crlf = lf != std::string::npos && !line.empty() && line.back() == '\r';
        if (!line.empty() && line.back() == '\r') line.pop_back();
        out.lines.push_back(std::move(line));
        out.endedByCrLf.push_back(crlf);
        at = lf == std::string::npos ? bytes.size() : lf + 1;
    }
    return true;
}

SliceListCheck CheckSliceList(const std::string& listPath) {
    SliceListLines list;
    // A list that cannot be read is reported like an empty one.
    if (!ReadSliceListLines(listPath, list) || list.lines.empty()) return SliceListCheck::FormatError;
    // Empty lines are looked for in a pass of their own, so one near the end still gives
    // FormatError even when an earlier slice is missing.
    for (const std::string& line : list.lines) {
        if (line.empty()) return SliceListCheck::FormatError;
    }
    for (size_t i = 0; i < list.lines.size(); ++i) {
        // A last line without its CR LF is not a line the writer made: the slice page shows it for repair.
        if (!list.endedByCrLf[i] || !SliceFileOpens(ListedSlicePath(listPath, list.lines[i]))) {
            return SliceListCheck::MissingSlice;
        }
    }
    return SliceListCheck::Ok;
}

bool WriteSliceListAtomically(const std::string& listPath, const std::vector<std::string>& paths, std::string& why) {
    std::string bytes;
    for (const std::string& p : paths) {
        // Skipped because CheckSliceList refuses a list with an empty line.
        if (p.empty()) continue;
        bytes += p;
        // The length test comes first: for a shorter path, size() - 2 would wrap round and compare
        // would throw.
        if (p.size() < 2 || p.compare(p.size() - 2, 2, "\r\n") != 0) bytes += "\r\n";
    }
    // The temporary file lies in the list's own folder because rename cannot move a file across
    // file systems.
    const std::string temp = listPath + kTempSuffix;
    // O_TRUNC empties a file left over from an earlier attempt, and O_NOFOLLOW makes the open fail
    // if the temporary name is a symbolic link.
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) {
        why = "Cannot create " + temp + ": " + std::strerror(errno);
        return false;
    }
    // The data is flushed before the rename, so the list's name does not pass to a file whose
    // contents are still only in memory.
    const bool written = WriteAll(fd, bytes) && ::fsync(fd) == 0;
    // Kept here because close may overwrite errno before the message is built.
    const int writeErrno = errno;
    const bool closed = ::close(fd) == 0;
    if (!written || !closed) {
        why = "Cannot write " + temp + ": " + std::strerror(written ? errno : writeErrno);
        ::unlink(temp.c_str());
        return false;
    }
    if (::rename(temp.c_str(), listPath.c_str()) != 0) {
        why = "Cannot replace " + listPath + ": " + std::strerror(errno);
        ::unlink(temp.c_str());
        return false;
    }
    return true;
}
