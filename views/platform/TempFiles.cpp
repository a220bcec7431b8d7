// Shown files: memory files for what fits, and files that never replace one already there in the scratch folder.
#include "views/platform/TempFiles.h"

#include <QFile>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "platform/ProgramFolder.h"

namespace velta::views {
namespace {

// Finds a place for a file that is about to be shown and gives it a path it can be opened by.
// ShownFile::Make first drops what the object held, then tries a memory file and falls back on
// CreateTempFile. From then on m_memory tells the two kinds apart: Bytes and Remove work on the
// descriptor when it is not negative and on the path otherwise.
constexpr int kTries = 100;

}  // namespace

std::string PrivateTempFolder() { return velta::ScratchFolder(); }

std::string CreateTempFile(const std::string& prefix, const std::string& suffix) {
    const std::string folder = PrivateTempFolder();
    if (folder.empty()) return {};
    for (int i = 0; i < kTries; ++i) {
        std::string path = folder + "/" + prefix + "XXXXXX" + suffix;
        std::vector<char> buffer(path.begin(), path.end());
        buffer.push_back('\0');
        // mkstemps overwrites the six X's in place, so it needs a writable, NUL-terminated copy;
        // the suffix length tells it where the X's end, 4 for ".png".
        const int fd = mkstemps(buffer.data(), static_cast<int>(suffix.size()));  // O_CREAT | O_EXCL, mode 0600
        if (fd >= 0) {
            close(fd);
            return std::string(buffer.data());
        }
        if (errno != EEXIST) return {};
    }
    return {};
}

bool ShownFile::Make(uint64_t sizeBytes, const std::string& prefix, const std::string& suffix) {
    Remove();
    if (sizeBytes <= kShownInMemoryBytes) {
        m_memory = memfd_create((prefix + suffix).c_str(), MFD_CLOEXEC);
        // A failed memfd_create leaves -1 in m_memory, so even a small file then goes on to the
        // scratch folder.
        if (m_memory >= 0) {
            m_path = "/proc/self/fd/" + std::to_string(m_memory);
            return true;
        }
    }
    m_path = CreateTempFile(prefix, suffix);
    return !m_path.empty();
}

QByteArray ShownFile::Bytes() const {
    if (m_memory < 0) {
        QFile file(QString::fromStdString(m_path));
        if (m_path.empty() || !file.open(QIODevice::ReadOnly) || file.size() > static_cast<qint64>(kShownInMemoryBytes)) return {};
        return file.readAll();
    }
    struct stat st {};
    if (fstat(m_memory, &st) != 0 || st.st_size < 0 || static_cast<uint64_t>(st.st_size) > kShownInMemoryBytes) return {};
    QByteArray bytes(static_cast<qsizetype>(st.st_size), Qt::Uninitialized);
    qsizetype done = 0;
    while (done < bytes.size()) {
        // pread leaves the descriptor's file offset alone, and a short read continues from done; a
        // file that ends early gives an empty result, not a partial one.
        const ssize_t n = pread(m_memory, bytes.data() + done, static_cast<size_t>(bytes.size() - done), done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return {};
        done += n;
    }
    return bytes;
}

void ShownFile::Remove() {
    if (m_memory >= 0) close(m_memory);
    else if (!m_path.empty()) unlink(m_path.c_str());
    m_memory = -1;
    m_path.clear();
}

}  // namespace velta::views
