// statvfs and statfs of a target folder, its mount-table type, and the free-space and encryption rules over them.
#include "wizard/rules/TargetFileSystem.h"

#include <cerrno>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/statvfs.h>
#include <sys/sysmacros.h>

#include "engine/model/CFileNode.h"
#include "platform/CheckedMath.h"
#include "platform/MountTable.h"
#include "engine/writer/TargetOnSource.h"

namespace {

// Gathers what the system reports about a target folder into one TargetFileSystem and applies the
// recovery's rules to it. ReadTargetFileSystem is the default reader; CheckFreeSpace and
// CheckEncryptedTarget take any reader and call it only when the answer depends on the target.
// HasEnoughFreeSpace and IsNtfsTarget judge a result already read. The two rules treat a failed
// read in opposite ways: too little space for the first, accepted for encrypted files.
constexpr uint64_t kNtfs3Magic = 0x7366746e;
constexpr uint64_t kNtfsMagic = 0x5346544e;

}  // namespace

TargetFileSystem ReadTargetFileSystem(const std::string& folder) {
    TargetFileSystem out;
    const std::vector<velta::MountEntry> mounts = velta::ReadMountTable();
    const uint64_t device = BlockDeviceOfPath(folder, mounts);
    // Filled in before statvfs can fail and return early, because ValidateSavePath needs it to
    // tell an empty removable drive from one that is not ready.
    out.removable = IsRemovableDevice(device);
    struct statvfs v {};
    if (::statvfs(folder.c_str(), &v) != 0) {
        // errno must be copied before any other call can overwrite it.
        out.error = errno;
        return out;
    }
    out.readOnly = (v.f_flag & ST_RDONLY) != 0;
    // The product saturates on overflow: 1000 free blocks of 4096 bytes give 4096000, and an
    // impossibly large pair gives UINT64_MAX instead of a small wrapped value.
    out.availableBytes = velta::CheckedMul(v.f_bavail, v.f_frsize).value_or(UINT64_MAX);
    out.blockBytes = v.f_frsize;
    struct statfs f {};
    // A failure here leaves magic at 0 without setting error; the mount type can still identify
    // the file system.
    if (::statfs(folder.c_str(), &f) == 0) out.magic = static_cast<uint64_t>(f.f_type);
    struct stat st {};
    if (::stat(folder.c_str(), &st) == 0) {
        // The mount of the folder's own file system; a path lookup would miss one that a bind hides.
        for (const velta::MountEntry& m : mounts) {
            // There is no break, so among several mounts of one device the last in the table gives
            // the type.
            if (m.major == ::major(st.st_dev) && m.minor == ::minor(st.st_dev)) out.mountType = m.fsType;
        }
    }
    return out;
}

bool HasEnoughFreeSpace(uint64_t bytesNeeded, const TargetFileSystem& target) {
    // Comes before the error test, so an empty selection fits even on a target that could not be
    // read.
    if (bytesNeeded == 0) return true;
    return target.error == 0 && bytesNeeded <= target.availableBytes;
}

bool CheckFreeSpace(const std::string& folder, uint64_t bytesNeeded, const TargetFileSystemReader& read) {
    if (bytesNeeded == 0) return true;
    return HasEnoughFreeSpace(bytesNeeded, read(folder));
}

bool IsNtfsTarget(const TargetFileSystem& target) {
    if (target.magic == kNtfs3Magic || target.magic == kNtfsMagic) return true;
    const std::string& type = target.mountType;
    if (type == "ntfs" || type == "ntfs3") return true;
    // rfind from position 0 tests the prefix only: "fuse.ntfs" matches, while a type with "fuse"
    // further in does not.
    return type.rfind("fuse", 0) == 0 && type.find("ntfs") != std::string::npos;
}

EncryptedTargetVerdict CheckEncryptedTarget(const CFileSystemNode* root, const std::string& folder,
                                            const TargetFileSystemReader& read) {
    FileStatistics s{};
    if (root == nullptr || !root->GetStatistics(&s)) return EncryptedTargetVerdict::kNoStatistics;
    // Without ticked encrypted files the target is not even read.
    if (s.checkedEncryptedFiles == 0) return EncryptedTargetVerdict::kAccepted;
    const TargetFileSystem target = read(folder);
    if (target.error != 0 || IsNtfsTarget(target)) return EncryptedTargetVerdict::kAccepted;
    return EncryptedTargetVerdict::kNeedsNtfs;
}
