// The process-wide letter table.
#include "DriveLetters.h"


#include <algorithm>
#include <array>
#include <cctype>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <sys/stat.h>
#include <utility>

#include "MountTable.h"

namespace velta {
namespace {

// Keeps one process-wide table from drive letter to device path, plus a map from a volume's disk
// number and start sector to its letter. The table is filled on first use from the environment,
// floppy entries only; SetVolumeLetterLayout then rewrites "C" to "Z" and the map together, and
// both lookup directions read what it left. One mutex guards both, so a reader never meets half of
// a new layout. Mount points and partition devices are not stored but asked of the system on each
// call.
constexpr int kFirstVolumeLetter = 'C';

std::mutex g_mutex;
std::map<std::pair<int, uint64_t>, char> g_layout;

// "A=path" and "B=path" items of the image-disk setting.
void ReadFloppyItems(const char* setting, std::array<std::string, 26>& t) {
    std::stringstream items(setting);
    std::string item;
    while (std::getline(items, item, ':')) {
        // An item needs a path after the "=", so a bare "A=" is passed over, as is a lower-case
        // "a=". A repeated letter keeps its last path.
        if (item.size() > 2 && (item[0] == 'A' || item[0] == 'B') && item[1] == '=') {
            t[static_cast<size_t>(item[0] - 'A')] = item.substr(2);
        }
    }
}

// Callers hold g_mutex, since the reference returned outlives this call. The environment is read
// only once, so later changes to it have no effect.
std::array<std::string, 26>& Table() {
    static std::array<std::string, 26> table = [] {
        std::array<std::string, 26> t;
        t[0] = "/dev/fd0";
        t[1] = "/dev/fd1";
        if (const char* disks = std::getenv("VELTA_DISK_IMAGES"); disks && *disks) {
            t[0].clear();
            t[1].clear();
            ReadFloppyItems(disks, t);
        }
        // Comes last so that it wins over both earlier sources. Both letters are cleared first:
        // "x.img" alone gives A that image and leaves B empty.
        if (const char* images = std::getenv("VELTA_FLOPPY_IMAGES"); images && *images) {
            t[0].clear();
            t[1].clear();
            std::stringstream items(images);
            std::string item;
            for (int i = 0; i < 2 && std::getline(items, item, ':'); ++i) t[static_cast<size_t>(i)] = item;
        }
        return t;
    }();
    return table;
}

int IndexOf(char letter) {
    const int upper = std::toupper(static_cast<unsigned char>(letter));
    return upper >= 'A' && upper <= 'Z' ? upper - 'A' : -1;
}

}  // namespace

std::string DevicePathOfLetter(char letter) {
    const int index = IndexOf(letter);
    if (index < 0) return {};
    std::lock_guard<std::mutex> lock(g_mutex);
    return Table()[static_cast<size_t>(index)];
}

void SetDevicePathOfLetter(char letter, const std::string& path) {
    const int index = IndexOf(letter);
    if (index < 0) return;
    std::lock_guard<std::mutex> lock(g_mutex);
    Table()[static_cast<size_t>(index)] = path;
}

void SetVolumeLetterLayout(std::vector<VolumeLocation> volumes) {
    std::sort(volumes.begin(), volumes.end(), [](const VolumeLocation& a, const VolumeLocation& b) {
        return a.diskNumber != b.diskNumber ? a.diskNumber < b.diskNumber : a.startSector < b.startSector;
    });
    std::lock_guard<std::mutex> lock(g_mutex);
    g_layout.clear();
    auto& table = Table();
    for (int letter = kFirstVolumeLetter; letter <= 'Z'; ++letter) table[static_cast<size_t>(letter - 'A')].clear();
    int next = kFirstVolumeLetter;
    // Sorted volumes (0, 2048), (0, 2048) and (1, 63) end up as C and D: the repeated place fails
    // to insert and is skipped without using up a letter.
    for (const VolumeLocation& v : volumes) {
        if (next > 'Z') break;
        if (!g_layout.emplace(std::make_pair(v.diskNumber, v.startSector), static_cast<char>(next)).second) continue;
        table[static_cast<size_t>(next - 'A')] = v.devicePath;
        ++next;
    }
}

char DriveLetterOfVolume(int diskNumber, uint64_t startSector) {
    std::lock_guard<std::mutex> lock(g_mutex);
    const auto it = g_layout.find({diskNumber, startSector});
    return it == g_layout.end() ? 0 : it->second;
}

std::string MountPointOfLetter(char letter) {
    // DevicePathOfLetter takes and releases g_mutex itself; holding it here would deadlock, as
    // std::mutex is not recursive.
    const std::string path = DevicePathOfLetter(letter);
    struct stat st {};
    if (path.empty() || ::stat(path.c_str(), &st) != 0 || !S_ISBLK(st.st_mode)) return {};
    // st_rdev is the device the node stands for; st_dev would be the file system that holds the
    // node.
    return MountPointOfDevice(static_cast<uint64_t>(st.st_rdev));
}

std::string PartitionDevicePath(const std::string& diskPath, uint64_t startSector, const std::string& sysClassBlock) {
    const size_t slash = diskPath.rfind('/');
    const std::string name = slash == std::string::npos ? diskPath : diskPath.substr(slash + 1);
    if (name.empty() || diskPath.rfind("/dev/", 0) != 0) return {};
    const std::string folder = sysClassBlock + "/" + name;
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr) return {};
    std::string found;
    while (dirent* entry = ::readdir(dir)) {
        const std::string part = entry->d_name;
        // The disk's sysfs folder also holds entries such as "queue"; partitions are those that
        // extend the disk's own name, as "sda1" does "sda".
        if (part.rfind(name, 0) != 0 || part == name) continue;
        std::ifstream in(folder + "/" + part + "/start");
        uint64_t start = 0;
        // The read must succeed first, or an entry without a start file would pass for one at
        // sector 0.
        if (in >> start && start == startSector) {
            found = diskPath.substr(0, slash + 1) + part;
            break;
        }
    }
    ::closedir(dir);
    return found;
}

}  // namespace velta
