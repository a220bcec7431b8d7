// The mount table in place of drive-letter mount checks: which block devices are mounted, and where.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace velta {

struct MountEntry {
    unsigned major = 0;
    unsigned minor = 0;
    std::string mountPoint;
    std::string source;
    std::string fsType;
    uint64_t id = 0;
    std::string root;          // the folder of its file system the mount shows (a bind mount's)
    std::string superOptions;  // as mountinfo escapes them, so that a value may hold a comma
};

// Parses mountinfo text (the format of /proc/self/mountinfo); unreadable lines are skipped.
std::vector<MountEntry> ParseMountInfo(const std::string& text);

// The value of a file system option ("upperdir" of an overlay) in a mount's super options; empty when absent.
std::string MountOptionValue(const MountEntry& entry, const std::string& name);

// The current mount table.
std::vector<MountEntry> ReadMountTable();

// The first mount point of the block device with this device number, or empty when it is not mounted.
std::string MountPointOfDevice(uint64_t deviceNumber);

// The mount that holds an absolute path in a table: the longest matching mount point, the last one mounted when
// several stack on the same point; nullptr when none matches.
const MountEntry* FindMountOfPath(const std::vector<MountEntry>& table, const std::string& path);

// The mount point of the file system that holds path (longest matching mount point), or empty.
std::string MountPointOfPath(const std::string& path);

}  // namespace velta
