// Where recovered files are written: folders held open by descriptor, files created relative to them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <string>

namespace velta {

// The Windows error codes the writer's fallbacks tell apart.
inline constexpr int kWinErrorSuccess = 0;
inline constexpr int kWinErrorFileNotFound = 2;
inline constexpr int kWinErrorPathNotFound = 3;
inline constexpr int kWinErrorTooManyOpenFiles = 4;
inline constexpr int kWinErrorAccessDenied = 5;
inline constexpr int kWinErrorWriteProtect = 19;
inline constexpr int kWinErrorSharingViolation = 32;
inline constexpr int kWinErrorFileExists = 80;
inline constexpr int kWinErrorInvalidParameter = 87;
inline constexpr int kWinErrorDiskFull = 112;
inline constexpr int kWinErrorInvalidName = 123;
inline constexpr int kWinErrorAlreadyExists = 183;
inline constexpr int kWinErrorFilenameExcedRange = 206;
inline constexpr int kWinErrorGenFailure = 31;

// EEXIST is 80 for a file and 183 for a folder, as the two Windows calls answer.
int WinErrorFromErrno(int err, bool forDirectory);

// FILETIME 100 ns ticks since 1601 as a timespec; 0 is an unknown time and gives UTIME_OMIT.
struct timespec FileTimeToTimespec(uint64_t fileTime);

// Which file an open file is, so that it can still be told by its name once it is closed.
struct FileIdentity {
    uint64_t device = 0;
    uint64_t inode = 0;
    bool known = false;
};

// A file this program opened for writing; closes on destruction.
class OutputFile {
public:
    OutputFile() = default;
    ~OutputFile() { Close(); }
    OutputFile(OutputFile&& other) noexcept { *this = static_cast<OutputFile&&>(other); }
    OutputFile& operator=(OutputFile&& other) noexcept;
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    bool IsOpen() const { return m_fd >= 0; }
    int Descriptor() const { return m_fd; }
    FileIdentity Identity() const;
    // Writes every byte, looping over short writes and EINTR; false with the Windows code in LastError.
    bool Write(const void* buffer, size_t length);
    // Copies up to length bytes of source from byteOffset on to the current position inside the kernel; the count
    // copied, short at the end of source, on an error or when the kernel cannot copy between the two files (the
    // caller writes the rest itself).
    uint64_t CopyFrom(int source, uint64_t byteOffset, uint64_t length);
    // Leaves a hole of length bytes (the file is extended when it is closed or truncated).
    bool Skip(uint64_t length);
    // Sets the size to the current position, so a trailing hole becomes part of the file.
    bool EndAtPosition();
    bool Rewind();
    // Reads up to length bytes at the current position; the count, or -1.
    int64_t Read(void* buffer, size_t length);
    // Access and modification times (FILETIME, 0 leaves that time as it is); the creation time has no place
    // on Linux.
    bool SetTimes(uint64_t accessTime, uint64_t modificationTime);
    // Only the read-only bit has a meaning here: it clears the write permissions.
    bool SetReadOnly();
    bool Close();
    int LastError() const { return m_lastError; }
    // The errno behind LastError, for telling the user why in the system's words; 0 when nothing failed.
    int LastSystemError() const { return m_lastErrno; }

private:
    // Takes a descriptor just opened, at its start with no error yet.
    void Adopt(int fd);

    friend class OutputFolder;
    friend int CreateAlwaysFile(const std::string& path, OutputFile& out);
    friend int OpenAlwaysFile(const std::string& path, OutputFile& out);
    friend int CreateMemoryFile(const std::string& name, OutputFile& out);
    friend int ReopenEmptied(int fd, OutputFile& out);
    void Fail(int err);

    int m_fd = -1;
    int m_lastError = 0;
    int m_lastErrno = 0;
    uint64_t m_position = 0;
};

// A folder held open, so everything made in it stays in it whatever its path does meanwhile.
class OutputFolder {
public:
    OutputFolder() = default;
    ~OutputFolder() { Close(); }
    OutputFolder(OutputFolder&& other) noexcept { *this = static_cast<OutputFolder&&>(other); }
    OutputFolder& operator=(OutputFolder&& other) noexcept;
    OutputFolder(const OutputFolder&) = delete;
    OutputFolder& operator=(const OutputFolder&) = delete;

    // Opens an existing folder by path (symbolic links in the path the user chose are followed).
    int Open(const std::string& path);
    bool IsOpen() const { return m_fd >= 0; }
    int Descriptor() const { return m_fd; }
    void Close();

    // mkdirat of one name inside this folder, then opened without following links; a Windows code.
    int CreateSubfolder(const std::string& name, OutputFolder& out) const;
    // Create-new: fails with 80 when the name exists, never follows a link; a Windows code.
    int CreateNewFile(const std::string& name, OutputFile& out) const;
    // A private file beside the others that has no name: it vanishes when closed.
    int CreateAnonymousFile(OutputFile& out) const;
    // Removes name only when it is still the very file given.
    bool RemoveIfSame(const std::string& name, const FileIdentity& file) const;
    // Renames from to to when from is still the very file given, never over a name that exists (80); a Windows
    // code.
    int RenameIfSame(const std::string& from, const std::string& to, const FileIdentity& file) const;

private:
    bool IsSame(const std::string& name, const FileIdentity& file) const;

    int m_fd = -1;
};

// Create-always on a full path: created or truncated, never through a link in its last component.
int CreateAlwaysFile(const std::string& path, OutputFile& out);

// Open-always on a full path for reading and writing: created when missing, never truncated, never through a link
// in its last component, and only a regular file.
int OpenAlwaysFile(const std::string& path, OutputFile& out);

// A file that lives only in memory: no disk ever holds its bytes; a Windows code.
int CreateMemoryFile(const std::string& name, OutputFile& out);

// A handle of its own on a file already open as fd, emptied: closing it leaves fd open; a Windows code.
int ReopenEmptied(int fd, OutputFile& out);

// Creates path and every missing folder above it; true when it exists as a folder afterwards.
bool CreateDirectoryPath(const std::string& path);

// Bytes an unprivileged user may still write on the file system holding path; false when it cannot be told.
bool GetFreeBytesForUser(const std::string& path, uint64_t& out);

}  // namespace velta
