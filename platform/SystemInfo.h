// What start-up asks of the system: the rights to read disks, memory figures, the operating system and its folder.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/MemoryStatus.h"

namespace velta {

// The operating-system line of the environment report.
struct OsVersion {
    bool supported = false;  // the system could be asked at all
    bool known = false;      // its version could be read
    std::string name;        // "Debian GNU/Linux 12 (bookworm)"
    std::string edition;     // "Linux 6.1.0-18-amd64"
    std::string platform;    // "64-bit", "32-bit" or empty
    std::string servicePack; // the machine name, "x86_64"
    int major = 0;
    int minor = 0;
    int productType = 1;     // a workstation
    int suiteMask = 0;
};

class ISystemInfo {
public:
    virtual ~ISystemInfo() = default;
    // Root, or a process that may read whole disks: the "disk" group, or the capability to read any file.
    virtual bool IsAdministrator() = 0;
    virtual bool QueryMemoryStatus(MemoryStatus& out) = 0;
    virtual OsVersion GetOsVersion() = 0;
    // Where the system's own libraries live.
    virtual std::string GetSystemDirectory() = 0;
};

// The running Linux system.
ISystemInfo& GetLinuxSystemInfo();

// The decision behind IsAdministrator, on the process's credentials.
struct Credentials {
    uint32_t effectiveUid = 0;
    uint32_t effectiveGid = 0;
    std::vector<uint32_t> groups;  // supplementary groups
    bool hasDiskGroup = false;     // the system has a "disk" group
    uint32_t diskGid = 0;
    uint64_t effectiveCapabilities = 0;  // CapEff of /proc/self/status
};
bool CanReadDisks(const Credentials& c);

// The OS record from uname's fields and the text of os-release.
OsVersion DescribeOs(const std::string& sysname, const std::string& release, const std::string& machine,
                     const std::string& osRelease);
// PRETTY_NAME of an os-release text (quotes and escapes removed), else NAME, else empty.
std::string OsReleaseName(const std::string& osRelease);

}  // namespace velta
