// The system facts of start-up on Linux: credentials and capabilities, uname, os-release and the libc folder.
#include "SystemInfo.h"

#include <cstdio>
#include <dlfcn.h>
#include <fstream>
#include <grp.h>
#include <sstream>
#include <sys/utsname.h>
#include <unistd.h>

namespace velta {
namespace {

// Answers start-up's questions about the running Linux system through one shared object. That
// object collects raw facts from system calls and small text files, then passes them to
// CanReadDisks and DescribeOs, which decide from their arguments alone. Facts that cannot be read
// become plain defaults, such as no capabilities, an unknown version or /usr/lib, instead of
// errors.
constexpr uint64_t kCapDacOverride = 1ull << 1;
// Bit positions are the kernel's capability numbers, so a CapEff of 4 holds this one alone and is
// enough for CanReadDisks.
constexpr uint64_t kCapDacReadSearch = 1ull << 2;
constexpr size_t kMaxOsReleaseBytes = 64 * 1024;

std::string ReadSmallFile(const char* path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return {};
    std::string text(kMaxOsReleaseBytes, '\0');
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    // Cuts the buffer to what was read, at most 64 KiB. A file that cannot be opened gives the
    // same empty text as an empty one, which sends GetOsVersion to its second path.
    text.resize(static_cast<size_t>(in.gcount()));
    return text;
}

uint64_t EffectiveCapabilities() {
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("CapEff:", 0) == 0) {
            try {
                // stoull skips the tab after the colon; text that is not hexadecimal throws and
                // counts as no capabilities.
                return std::stoull(line.substr(7), nullptr, 16);
            } catch (const std::exception&) {
                return 0;
            }
        }
    }
    return 0;
}

// The value of KEY= in an os-release text, unquoted.
std::string OsReleaseValue(const std::string& text, const std::string& key) {
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        // The key must start the line and be followed by "=", so asking for NAME does not match
        // PRETTY_NAME=. The first match wins.
        if (line.rfind(key + "=", 0) != 0) continue;
        std::string v = line.substr(key.size() + 1);
        if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front()) {
            const char quote = v.front();
            v = v.substr(1, v.size() - 2);
            if (quote == '"') {
                std::string out;
                for (size_t i = 0; i < v.size(); ++i) {
                    // Inside double quotes a backslash yields the character after it, so a\"b
                    // becomes a"b, and a lone one at the end is kept. Single-quoted text is left
                    // as it stands.
                    if (v[i] == '\\' && i + 1 < v.size()) ++i;
                    out += v[i];
                }
                v = out;
            }
        }
        return v;
    }
    return {};
}

class LinuxSystemInfo : public ISystemInfo {
public:
    bool IsAdministrator() override {
        Credentials c;
        c.effectiveUid = geteuid();
        c.effectiveGid = getegid();
        const int n = getgroups(0, nullptr);
        if (n > 0) {
            std::vector<gid_t> groups(static_cast<size_t>(n));
            const int got = getgroups(n, groups.data());
            // got is -1 if the call fails, for instance when groups were added since the count;
            // the loop then adds none.
            for (int i = 0; i < got; ++i) c.groups.push_back(groups[static_cast<size_t>(i)]);
        }
        if (const struct group* g = getgrnam("disk")) {
            c.hasDiskGroup = true;
            c.diskGid = g->gr_gid;
        }
        c.effectiveCapabilities = EffectiveCapabilities();
        return CanReadDisks(c);
    }
    bool QueryMemoryStatus(MemoryStatus& out) override { return velta::QueryMemoryStatus(out); }
    OsVersion GetOsVersion() override {
        struct utsname u {};
        if (uname(&u) != 0) return OsVersion{};
        std::string osRelease = ReadSmallFile("/etc/os-release");
        if (osRelease.empty()) osRelease = ReadSmallFile("/usr/lib/os-release");
        return DescribeOs(u.sysname, u.release, u.machine, osRelease);
    }
    std::string GetSystemDirectory() override {
        Dl_info info {};
        // Finds the library that holds getpid, normally libc, and takes its folder:
        // /lib/x86_64-linux-gnu/libc.so.6 gives /lib/x86_64-linux-gnu. A name without a folder
        // falls back to /usr/lib.
        if (dladdr(reinterpret_cast<void*>(&::getpid), &info) == 0 || info.dli_fname == nullptr) return "/usr/lib";
        const std::string path = info.dli_fname;
        const size_t slash = path.rfind('/');
        return slash == std::string::npos || slash == 0 ? std::string("/usr/lib") : path.substr(0, slash);
    }
};

}  // namespace

bool CanReadDisks(const Credentials& c) {
    if (c.effectiveUid == 0) return true;
    if ((c.effectiveCapabilities & (kCapDacOverride | kCapDacReadSearch)) != 0) return true;
    // Needed because diskGid defaults to 0, which would otherwise match a process in group 0.
    if (!c.hasDiskGroup) return false;
    if (c.effectiveGid == c.diskGid) return true;
    for (uint32_t g : c.groups) {
        if (g == c.diskGid) return true;
    }
    return false;
}

std::string OsReleaseName(const std::string& osRelease) {
    std::string name = OsReleaseValue(osRelease, "PRETTY_NAME");
    if (name.empty()) name = OsReleaseValue(osRelease, "NAME");
    return name;
}

OsVersion DescribeOs(const std::string& sysname, const std::string& release, const std::string& machine,
                     const std::string& osRelease) {
    OsVersion v;
    v.supported = !sysname.empty();
    if (!v.supported) return v;
    // The kernel's "major.minor" leads its release text.
    int major = -1, minor = -1;
    // "6.1.0-18-amd64" gives 6 and 1, and the rest is ignored. If two numbers cannot be read, the
    // record stays supported but not known, with its texts empty.
    if (std::sscanf(release.c_str(), "%d.%d", &major, &minor) != 2 || major < 0 || minor < 0) return v;
    v.known = true;
    v.major = major;
    v.minor = minor;
    v.name = OsReleaseName(osRelease);
    if (v.name.empty()) v.name = sysname;
    v.edition = sysname + " " + release;
    static const char* const k64[] = {"x86_64", "aarch64", "ppc64", "ppc64le", "s390x", "riscv64", "mips64", "loongarch64", "sparc64"};
    static const char* const k32[] = {"i386", "i486", "i586", "i686", "armv6l", "armv7l", "arm", "ppc", "mips", "riscv32"};
    // Names are compared whole, and a machine in neither list leaves platform empty.
    for (const char* m : k64) {
        if (machine == m) v.platform = "64-bit";
    }
    for (const char* m : k32) {
        if (machine == m) v.platform = "32-bit";
    }
    v.servicePack = machine;
    return v;
}

ISystemInfo& GetLinuxSystemInfo() {
    // Built on the first call and kept until the program ends; callers do not own it.
    static LinuxSystemInfo info;
    return info;
}

}  // namespace velta
