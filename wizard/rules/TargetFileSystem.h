// What the file system of a target folder says about writing recovered files there: errors, read-only mounts,
// the space free to the user, its type; read through a seam so tests can answer for it.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

class CFileSystemNode;

struct TargetFileSystem {
    int error = 0;                // errno of statvfs; 0 when it answered
    bool readOnly = false;        // mounted read-only
    uint64_t availableBytes = 0;  // free to an unprivileged writer: f_bavail × f_frsize
    uint64_t blockBytes = 0;      // f_frsize: what a file's size is rounded up to on this file system
    uint64_t magic = 0;           // statfs f_type
    std::string mountType;        // the mount table's type of the mount that holds the folder
    bool removable = false;       // the disk under it holds removable media
};

using TargetFileSystemReader = std::function<TargetFileSystem(const std::string& folder)>;

// statvfs, statfs and the mount table of the running system.
TargetFileSystem ReadTargetFileSystem(const std::string& folder);

// True when the ticked files fit: nothing to write always fits; a file system that cannot say counts as full.
bool HasEnoughFreeSpace(uint64_t bytesNeeded, const TargetFileSystem& target);
bool CheckFreeSpace(const std::string& folder, uint64_t bytesNeeded,
                    const TargetFileSystemReader& read = ReadTargetFileSystem);

// An NTFS file system: the kernel's ntfs3 or ntfs drivers by magic, or a mount of an ntfs type (also as a FUSE
// subtype).
bool IsNtfsTarget(const TargetFileSystem& target);

enum class EncryptedTargetVerdict {
    kAccepted,
    kNoStatistics,  // no tree: nothing to decide on, the recovery stops without a message
    kNeedsNtfs,     // ticked encrypted files and a target that is not NTFS: string 161
};
// Encrypted files keep their encryption only on NTFS; a target whose file system cannot be asked passes.
EncryptedTargetVerdict CheckEncryptedTarget(const CFileSystemNode* root, const std::string& folder,
                                            const TargetFileSystemReader& read = ReadTargetFileSystem);
