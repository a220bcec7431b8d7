// A file handle with the five open modes callers need, whole-buffer writes and CRLF line writes.
#pragma once

#include <cstdint>

enum FileOpenMode : int {
    kFileOpenRead = 0,          // existing, read
    kFileOpenWrite = 1,         // existing, write
    kFileOpenReadWrite = 2,     // existing, read and write
    kFileCreateAlways = 3,      // created or truncated, read and write
    kFileOpenAlways = 4,        // opened or created, read and write
};

class CFileHandle {
public:
    CFileHandle() = default;
    ~CFileHandle() { Close(); }
    CFileHandle(const CFileHandle&) = delete;
    CFileHandle& operator=(const CFileHandle&) = delete;

    bool Open(int mode, const char* path);
    bool Close();
    bool IsOpen() const { return m_fd >= 0; }
    bool Write(uint32_t byteCount, const void* buffer);
    bool WriteLine(uint32_t length, const char* text);
    // Writes every byte at byteOffset without moving the file position.
    bool WriteAt(uint64_t byteOffset, uint32_t byteCount, const void* buffer);
    int Descriptor() const { return m_fd; }
    // Puts what was written on the disk (fdatasync): false when the disk could not take it.
    bool Sync();

private:
    int m_fd = -1;
};
