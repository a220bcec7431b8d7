// /proc/self/mountinfo: "id parent major:minor root mountpoint options ... - fstype source superoptions".
#include "MountTable.h"

#include <cstdio>
#include <fstream>
#include <sstream>
#include <sys/sysmacros.h>

namespace velta {
namespace {

// mountinfo escapes space, tab, newline and backslash as octal.
std::string Unescape(const std::string& s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        // Three characters must follow the backslash: "my\040disk" becomes "my disk", while a
        // backslash near the end or before other characters is copied as it is.
        if (s[i] == '\\' && i + 3 < s.size()) {
            const std::string digits = s.substr(i + 1, 3);
            if (digits.find_first_not_of("01234567") == std::string::npos) {
                out.push_back(static_cast<char>(std::stoi(digits, nullptr, 8)));
                i += 3;
                continue;
            }
        }
        out.push_back(s[i]);
    }
    return out;
}

}  // namespace

std::vector<MountEntry> ParseMountInfo(const std::string& text) {
    std::vector<MountEntry> entries;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::string id, parent, devno, root, mountPoint;
        if (!(fields >> id >> parent >> devno >> root >> mountPoint)) continue;
        unsigned major = 0, minor = 0;
        if (std::sscanf(devno.c_str(), "%u:%u", &major, &minor) != 2) continue;
        std::string field;
        // The number of optional fields varies from line to line, so they are skipped up to the
        // lone "-". If it is missing, the three fields read after it stay empty and the entry is
        // still kept.
        while (fields >> field && field != "-") {
        }
        MountEntry entry;
        entry.major = major;
        entry.minor = minor;
        entry.mountPoint = Unescape(mountPoint);
        entry.root = Unescape(root);
        // stoull throws on text that is no number or is too large; the line is then skipped and
        // the rest of the table is still read.
        try {
            entry.id = std::stoull(id);
        } catch (const std::exception&) {
            continue;
        }
        fields >> entry.fsType >> entry.source >> entry.superOptions;
        entry.source = Unescape(entry.source);
        entries.push_back(std::move(entry));
    }
    return entries;
}

std::string MountOptionValue(const MountEntry& entry, const std::string& name) {
    std::istringstream options(entry.superOptions);
    std::string option;
    while (std::getline(options, option, ',')) {
        // The options are split at commas before unescaping. With "lowerdir=/a,upperdir=/b\054c",
        // the name "upperdir" gives "/b,c". The test for '=' keeps a name from matching a longer
        // one that begins with it.
        if (option.size() > name.size() && option.compare(0, name.size(), name) == 0 && option[name.size()] == '=') {
            return Unescape(option.substr(name.size() + 1));
        }
    }
    return {};
}

std::vector<MountEntry> ReadMountTable() {
    std::ifstream in("/proc/self/mountinfo");
    std::stringstream text;
    // If the file cannot be opened the text stays empty, and so does the table.
    text << in.rdbuf();
    return ParseMountInfo(text.str());
}

std::string MountPointOfDevice(uint64_t deviceNumber) {
    // Zero is taken as no device, so mounts numbered 0:0 are not looked up.
    if (deviceNumber == 0) return {};
    const unsigned major = ::major(static_cast<dev_t>(deviceNumber));
    const unsigned minor = ::minor(static_cast<dev_t>(deviceNumber));
    for (const MountEntry& e : ReadMountTable()) {
        if (e.major == major && e.minor == minor) return e.mountPoint;
    }
    return {};
}

const MountEntry* FindMountOfPath(const std::vector<MountEntry>& table, const std::string& path) {
    const MountEntry* best = nullptr;
    for (const MountEntry& e : table) {
        const std::string& mp = e.mountPoint;
        // A slash must follow the mount point, so "/mnt/a" does not hold "/mnt/ab". The root needs
        // its own case, as the character after its slash is not another one.
        const bool matches = mp == "/" || path == mp || (path.compare(0, mp.size(), mp) == 0 && path.size() > mp.size() && path[mp.size()] == '/');
        // With >= the later of two equal mount points wins, which is the one on top. The result
        // points into table and lasts only as long as the table is unchanged.
        if (matches && (best == nullptr || mp.size() >= best->mountPoint.size())) best = &e;
    }
    return best;
}

std::string MountPointOfPath(const std::string& path) {
    // The table must stay alive here while e points into it. The path is compared as text, so
    // links and ".." in it are not resolved.
    const std::vector<MountEntry> table = ReadMountTable();
    const MountEntry* e = FindMountOfPath(table, path);
    return e != nullptr ? e->mountPoint : std::string();
}

}  // namespace velta
