// Creating, filling and reading back the files of a disk image.
#include "CImageFile.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/ByteReader.h"
#include "platform/Log.h"

namespace {

// Lines of the slice list are read up to a line feed or this many bytes; only the first 59 are ever used.
constexpr size_t kListLineMax = 270;
constexpr size_t kListBytesMax = kListLineMax * kImageMaxSlices;

std::string FileNameOf(const std::string& line) {
    // Lists written on Windows name their slices with backslashes.
    const size_t cut = line.find_last_of("/\\");
    return cut == std::string::npos ? line : line.substr(cut + 1);
}

std::string FolderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

bool IsRegularFile(const std::string& path) {
    struct stat st {};
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

bool OpenRegularFileForReading(velta::ReadOnlyFile& file, const std::string& path) {
    file.Close();
    if (!IsRegularFile(path) || !file.Open(path)) return false;
    struct stat st {};
    if (::fstat(file.Descriptor(), &st) != 0 || !S_ISREG(st.st_mode)) {
        file.Close();
        return false;
    }
    return true;
}

CImageFile::CImageFile(const char* indexPath) {
    if (indexPath != nullptr) m_indexPath = indexPath;
}

bool CImageFile::Fail(const std::string& what, const std::string& path) {
    m_error = what + " " + path + ": " + std::strerror(errno != 0 ? errno : EIO);
    return false;
}

bool CImageFile::OpenIndexFile(int mode) {
    if (mode == kFileOpenRead) {
        m_indexBytes = 0;
        if (!OpenRegularFileForReading(m_indexIn, m_indexPath)) return Fail("Cannot open the image index", m_indexPath);
        m_indexIn.SizeBytes(m_indexBytes);
        return true;
    }
    errno = 0;
    // The index is opened without truncating it and locked first: a run that finds another writing the image leaves
    // every one of its files as they are.
    const int openMode = mode == kFileCreateAlways ? kFileOpenAlways : mode;
    struct stat st {};
    const bool indexThere = ::lstat(m_indexPath.c_str(), &st) == 0;
    if (!m_indexOut.Open(openMode, m_indexPath.c_str())) return Fail("Cannot create the image index", m_indexPath);
    if (!LockForWriting(m_indexOut, m_indexPath)) return false;
    // Index names that differ only past their last "." (x.edi, x.EDI) share one slice list and its slices: the list
    // is locked as well, before anything is cut.
    std::string listPath;
    if (MakeSliceListPath(m_indexPath, listPath) && listPath != m_indexPath) {
        errno = 0;
        if (!m_listOut.Open(kFileOpenAlways, listPath.c_str())) {
            if (!indexThere) ::unlink(m_indexPath.c_str());
            m_indexOut.Close();
            return Fail("Cannot create the slice list", listPath);
        }
        if (!LockForWriting(m_listOut, listPath)) {
            // The index this open created goes again.
            if (!indexThere) ::unlink(m_indexPath.c_str());
            m_indexOut.Close();
            return false;
        }
    }
    if (mode == kFileCreateAlways) {
        errno = 0;
        if (::ftruncate(m_indexOut.Descriptor(), 0) != 0) return Fail("Cannot create the image index", m_indexPath);
        std::memset(m_header, 0, sizeof m_header);
        if (!m_indexOut.WriteAt(0, kImageHeaderSize, m_header)) return Fail("Cannot write to", m_indexPath);
    }
    return true;
}

bool CImageFile::LockForWriting(CFileHandle& file, const std::string& path) {
    // A lock of the open file itself (not of the process), held until the index is closed or the process ends,
    // however it ends. It writes nothing into the image.
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    errno = 0;
    if (::fcntl(file.Descriptor(), F_OFD_SETLK, &lock) == 0) return true;
    const int why = errno;
    // A file system that keeps no locks (some network shares) cannot tell; the image is written unguarded there.
    if (why == ENOLCK || why == EINVAL || why == EOPNOTSUPP) {
        LogInfo("Disk image %s: its file system keeps no locks (%s)", path.c_str(), std::strerror(why));
        return true;
    }
    file.Close();
    if (why == EAGAIN || why == EACCES) {
        m_busy = true;
        m_error = path == m_indexPath
                      ? "Another job is writing the image " + m_indexPath + ": its files were left as they are"
                      : "Another job is writing an image into " + path + ": the files of " + m_indexPath +
                            " were left as they are";
        return false;
    }
    errno = why;
    return Fail(path == m_indexPath ? "Cannot lock the image index" : "Cannot lock the slice list", path);
}

bool CImageFile::OpenSliceListFile(int mode) {
    std::string listPath;
    errno = 0;
    if (!MakeSliceListPath(m_indexPath, listPath)) {
        m_error = "The image path " + m_indexPath + " has no \".\" in its file name, so it cannot have a slice list";
        return false;
    }
    if (mode != kFileOpenRead) {
        // Opened and locked with the index: only cut here.
        if (m_listOut.IsOpen()) {
            return mode != kFileCreateAlways || ::ftruncate(m_listOut.Descriptor(), 0) == 0 ||
                   Fail("Cannot create the slice list", listPath);
        }
        if (!m_listOut.Open(mode, listPath.c_str())) return Fail("Cannot create the slice list", listPath);
        return true;
    }
    m_listLines.clear();
    velta::ReadOnlyFile list;
    if (!OpenRegularFileForReading(list, listPath)) return Fail("Cannot open the slice list", listPath);
    std::string bytes(kListBytesMax, '\0');
    const int64_t got = list.ReadAt(bytes.data(), bytes.size(), 0);
    if (got < 0) return Fail("Cannot read the slice list", listPath);
    bytes.resize(static_cast<size_t>(got));
    // A line ends after its line feed or after 270 bytes; its CR LF (or a lone LF) is not part of the name.
    for (size_t at = 0; at < bytes.size() && m_listLines.size() < kImageMaxSlices;) {
        size_t end = at;
        while (end < bytes.size() && end - at < kListLineMax && bytes[end] != '\n') ++end;
        if (end < bytes.size() && bytes[end] == '\n' && end - at < kListLineMax) ++end;
        std::string line = bytes.substr(at, end - at);
        at = end;
        if (!line.empty() && line.back() == '\n') line.pop_back();
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.find('\0') != std::string::npos) line.clear();
        m_listLines.push_back(std::move(line));
    }
    return true;
}

std::string CImageFile::LocateSlice(uint32_t slice) const {
    if (slice >= m_listLines.size()) return {};
    const std::string& listed = m_listLines[slice];
    const std::string path = ListedSlicePath(m_indexPath, listed);
    if (IsRegularFile(path)) return path;
    const std::string name = FileNameOf(listed);
    if (name.empty() || name == "." || name == "..") return {};
    const std::string beside = FolderOf(m_indexPath) + "/" + name;
    return IsRegularFile(beside) ? beside : std::string();
}

bool CImageFile::OpenSliceFile(uint32_t slice, int mode) {
    if (mode == kFileCreateAlways) {
        errno = 0;
        if (!m_sliceOut.Close()) return Fail("Cannot finish", m_slicePath);
        m_slicePath = MakeSlicePath(m_sliceBase.empty() ? m_indexPath : m_sliceBase, slice);
        // A longer name would be cut where the reader ends a line, with its CR LF.
        if (m_slicePath.size() + 2 > kListLineMax) {
            m_error = "The slice path " + m_slicePath + " is longer than a line of the slice list can hold";
            return false;
        }
        errno = 0;
        if (!m_sliceOut.Open(kFileCreateAlways, m_slicePath.c_str())) return Fail("Cannot create the slice", m_slicePath);
        if (!m_listOut.WriteLine(static_cast<uint32_t>(m_slicePath.size()), m_slicePath.c_str())) {
            std::string listPath;
            MakeSliceListPath(m_indexPath, listPath);
            return Fail("Cannot write to", listPath);
        }
        return true;
    }
    if (static_cast<int>(slice) == m_openSlice && m_sliceIn.IsOpen()) return true;
    m_openSlice = static_cast<int>(slice);
    m_sliceBytes = 0;
    const std::string path = LocateSlice(slice);
    if (path.empty() || !OpenRegularFileForReading(m_sliceIn, path)) {
        m_sliceIn.Close();
        return false;
    }
    m_sliceIn.SizeBytes(m_sliceBytes);
    return true;
}

bool CImageFile::WriteImageHeader(const char* sourceName, uint32_t method, uint32_t tracksPerCylinder) {
    ImageHeader h = DecodeImageHeader(m_header);
    h.sourceName = sourceName != nullptr ? sourceName : "";
    h.method = method;
    h.tracksPerCylinder = tracksPerCylinder;
    EncodeImageHeader(h, m_header);
    errno = 0;
    return m_indexOut.WriteAt(0, kImageHeaderSize, m_header) || Fail("Cannot write to", m_indexPath);
}

bool CImageFile::SyncWritten() {
    std::string listPath;
    MakeSliceListPath(m_indexPath, listPath);
    errno = 0;
    if (!m_sliceOut.Sync()) return Fail("Cannot write to", m_slicePath);
    if (!m_listOut.Sync()) return Fail("Cannot write to", listPath);
    if (!m_indexOut.Sync()) return Fail("Cannot write to", m_indexPath);
    return true;
}

bool CImageFile::WriteHeader(ImageHeader header, bool finished) {
    // The total is filled only once the writing ended as it should; until then the slice table alone counts the
    // blocks, so an image cut off at any point reads as not finished.
    if (!finished) header.totalBlocks = 0;
    uint8_t bytes[kImageHeaderSize];
    EncodeImageHeader(header, bytes);
    errno = 0;
    return m_indexOut.WriteAt(0, kImageHeaderSize, bytes) || Fail("Cannot write to", m_indexPath);
}

bool CImageFile::HeaderWithSlice(uint32_t blocks, ImageHeader& h) {
    h = DecodeImageHeader(m_header);
    // The table has room for 59 slices; the writer never asks for more.
    if (h.sliceCount >= kImageMaxSlices) {
        m_error = "The image header has no room for another slice";
        return false;
    }
    h.totalBlocks += blocks;
    h.blocksInSlice[h.sliceCount] = blocks;
    return true;
}

bool CImageFile::UpdateImageHeader(uint32_t blocksInSlice, uint32_t sliceCount) {
    ImageHeader h;
    if (!HeaderWithSlice(blocksInSlice, h)) return false;
    h.sliceCount = sliceCount;
    if (!SyncWritten() || !WriteHeader(h, false)) return false;
    EncodeImageHeader(h, m_header);
    return true;
}

bool CImageFile::CountOpenSlice(uint32_t blocksInOpenSlice) {
    // m_header keeps the finished slices only; the open one is added to what is written.
    ImageHeader h;
    if (!HeaderWithSlice(blocksInOpenSlice, h)) return false;
    ++h.sliceCount;
    return SyncWritten() && WriteHeader(h, false);
}

bool CImageFile::FinishWritten(uint32_t blocksInOpenSlice, bool whole) {
    ImageHeader h;
    if (!HeaderWithSlice(blocksInOpenSlice, h)) return false;
    ++h.sliceCount;
    if (!SyncWritten() || !WriteHeader(h, false)) return false;
    std::string listPath;
    MakeSliceListPath(m_indexPath, listPath);
    errno = 0;
    if (!m_sliceOut.Close()) return Fail("Cannot finish", m_slicePath);
    if (!m_listOut.Close()) return Fail("Cannot finish", listPath);
    // The header that counts every block is on the disk before one says the image is finished.
    if (!m_indexOut.Sync()) return Fail("Cannot finish", m_indexPath);
    if (whole) {
        if (!WriteHeader(h, true)) return false;
        if (!m_indexOut.Sync()) {
            // The finished header may or may not be on the disk: it is taken back, so that the image says what the
            // job says, that it was not finished.
            const int why = errno;
            WriteHeader(h, false);
            m_indexOut.Sync();
            errno = why;
            return Fail("Cannot finish", m_indexPath);
        }
    }
    errno = 0;
    if (!m_indexOut.Close()) return Fail("Cannot finish", m_indexPath);
    return true;
}

uint32_t CImageFile::ReadTracksPerCylinder() {
    if (m_indexOut.IsOpen()) return velta::ByteReader(m_header, kImageHeaderSize).le32(kImageTracksOffset);
    uint8_t header[kImageHeaderSize];
    if (!ReadHeader(header)) return kImageDefaultTracks;
    return velta::ByteReader(header, kImageHeaderSize).le32(kImageTracksOffset);
}

bool CImageFile::WriteIndexEntry(uint32_t block, uint32_t endOffset) {
    uint8_t entry[4];
    velta::ByteWriter(entry, sizeof entry).le32(0, endOffset);
    errno = 0;
    return m_indexOut.WriteAt(kImageHeaderSize + 4ull * block, sizeof entry, entry) || Fail("Cannot write to", m_indexPath);
}

bool CImageFile::WriteSliceBlock(uint32_t offsetInData, const void* data, uint32_t size) {
    errno = 0;
    return m_sliceOut.WriteAt(kImageSliceLead + static_cast<uint64_t>(offsetInData), size, data) ||
           Fail("Cannot write to", m_slicePath);
}

bool CImageFile::ReadHeader(uint8_t (&out)[kImageHeaderSize]) {
    std::memset(out, 0, kImageHeaderSize);
    if (!m_indexIn.IsOpen()) return false;
    return m_indexIn.ReadAt(out, kImageHeaderSize, 0) == static_cast<int64_t>(kImageHeaderSize);
}

bool CImageFile::ReadIndexEntry(uint32_t block, uint32_t& endOffset) {
    endOffset = 0;
    uint8_t entry[4];
    if (m_indexIn.ReadExact(entry, sizeof entry, kImageHeaderSize + 4ull * block) !=
        velta::ReadOnlyFile::ReadOutcome::kComplete) {
        return false;
    }
    endOffset = velta::ByteReader(entry, sizeof entry).le32(0);
    return true;
}

bool CImageFile::ReadIndexEntries(uint64_t first, uint32_t count, uint8_t* out) {
    return m_indexIn.ReadExact(out, 4ull * count, kImageHeaderSize + 4 * first) ==
           velta::ReadOnlyFile::ReadOutcome::kComplete;
}

uint64_t CImageFile::SliceFileBytes(uint32_t slice) const {
    const std::string path = LocateSlice(slice);
    struct stat st {};
    if (path.empty() || ::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return 0;
    return static_cast<uint64_t>(st.st_size);
}

velta::ReadOnlyFile::ReadOutcome CImageFile::ReadSliceData(void* buffer, uint32_t length, uint64_t offsetInData) {
    using Outcome = velta::ReadOnlyFile::ReadOutcome;
    if (!m_sliceIn.IsOpen()) return Outcome::kFailed;
    const Outcome got = m_sliceIn.ReadExact(buffer, length, kImageSliceLead + offsetInData);
    // A slice opened after its disk left sysfs cannot tell by itself; the disk noted at the image's open can.
    const auto slice = static_cast<size_t>(m_openSlice);
    if ((got == Outcome::kShort || got == Outcome::kFailed) && slice < m_slicesAtOpen.size() &&
        m_slicesAtOpen[slice].disk.HasGone()) {
        return Outcome::kGone;
    }
    return got;
}

void CImageFile::NoteSlicesAtOpen(uint32_t sliceCount) {
    m_slicesAtOpen.clear();
    for (uint32_t s = 0; s < sliceCount && s < kImageMaxSlices; ++s) {
        const std::string path = LocateSlice(s);
        velta::ReadOnlyFile probe;
        SliceAtOpen& at = m_slicesAtOpen.emplace_back();
        at.there = !path.empty() && OpenRegularFileForReading(probe, path);
        if (at.there) at.disk = velta::FileDisk::OfPath(path);
    }
}

bool CImageFile::SliceGone(uint32_t slice) const {
    if (slice >= m_slicesAtOpen.size()) return false;
    return m_slicesAtOpen[slice].there;
}
