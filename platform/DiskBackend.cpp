// Disk enumeration from sysfs, or from a list of image files for tests and for users who work on copies.
#include "DiskBackend.h"

#include <algorithm>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <limits.h>
#include <mutex>
#include <sstream>
#include <stdlib.h>

namespace velta {
namespace {

// Returns the first line of an attribute. A missing or unreadable file gives an empty string,
// which lets ListDisks try its next source.
std::string ReadSysText(const std::string& path) {
    std::ifstream in(path);
    if (!in) return {};
    std::string text;
    std::getline(in, text);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    return text;
}

bool StartsWith(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

bool IsWholeDiskName(const std::string& name) {
    // These are prefixes, so "sr" drops sr0 and "dm-" drops dm-0. The final test also drops the
    // "." and ".." entries of the directory.
    static const char* const kLeftOut[] = {"loop", "ram", "zram", "dm-", "md", "sr", "fd", "nbd", "zd"};
    for (const char* prefix : kLeftOut) {
        if (StartsWith(name, prefix)) return false;
    }
    return !name.empty() && name[0] != '.';
}

// The order of the tests matters: USB and SATA disks are also named sd, so their paths are checked
// before the name falls through to SCSI. An sda whose path contains "/ata" is reported as SATA.
uint32_t BusTypeOf(const std::string& name, const std::string& resolvedPath) {
    if (resolvedPath.find("/usb") != std::string::npos) return kBusUsb;
    if (StartsWith(name, "nvme")) return kBusNvme;
    if (StartsWith(name, "mmcblk")) return kBusSd;
    if (StartsWith(name, "vd") || resolvedPath.find("/virtio") != std::string::npos) return kBusVirtual;
    if (resolvedPath.find("/ata") != std::string::npos) return kBusSata;
    if (StartsWith(name, "hd")) return kBusAta;
    if (StartsWith(name, "sd")) return kBusScsi;
    return kBusUnknown;
}

// The value of one property in udev's record of a block device ("E:KEY=value" lines), empty when there is none.
std::string UdevProperty(const std::string& udevData, const std::string& majorMinor, const std::string& key) {
    if (majorMinor.empty()) return {};
    std::ifstream in(udevData + "/b" + majorMinor);
    // The closing "=" keeps a key from matching a longer one: "E:ID_SERIAL=" doesn't match a line
    // that starts with "E:ID_SERIAL_SHORT=".
    const std::string prefix = "E:" + key + "=";
    std::string line;
    while (std::getline(in, line)) {
        if (StartsWith(line, prefix.c_str())) return line.substr(prefix.size());
    }
    return {};
}

std::string Resolve(const std::string& path) {
    char buffer[PATH_MAX];
    // Entries in the block folder of sysfs are links, and only their targets name the bus. If
    // resolving fails, the path is used as given.
    return ::realpath(path.c_str(), buffer) ? std::string(buffer) : path;
}

std::mutex g_backendMutex;
std::unique_ptr<IDiskBackend> g_backend;

}  // namespace

// Compares runs of digits as numbers and the rest character by character, so nvme2n1 sorts before
// nvme10n1.
bool NaturalNameLess(const std::string& a, const std::string& b) {
    size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        if (isdigit(static_cast<unsigned char>(a[i])) && isdigit(static_cast<unsigned char>(b[j]))) {
            size_t ie = i, je = j;
            while (ie < a.size() && isdigit(static_cast<unsigned char>(a[ie]))) ++ie;
            while (je < b.size() && isdigit(static_cast<unsigned char>(b[je]))) ++je;
            const std::string da = a.substr(i, ie - i), db = b.substr(j, je - j);
            // Leading zeros are removed, so 007 equals 7. A run of zeros finds no other digit, and
            // std::min turns that npos into the length, leaving an empty string.
            const std::string ta = da.substr(std::min(da.find_first_not_of('0'), da.size()));
            const std::string tb = db.substr(std::min(db.find_first_not_of('0'), db.size()));
            // Without leading zeros the longer run is the larger number, and equal lengths compare
            // as text. Nothing is converted, so no run of digits can overflow.
            if (ta.size() != tb.size()) return ta.size() < tb.size();
            if (ta != tb) return ta < tb;
            i = ie;
            j = je;
            continue;
        }
        if (a[i] != b[j]) return a[i] < b[j];
        ++i;
        ++j;
    }
    return (a.size() - i) < (b.size() - j);
}

LinuxBlockBackend::LinuxBlockBackend(std::string sysBlockRoot, std::string devRoot, std::string udevDataRoot)
    : m_sysBlock(std::move(sysBlockRoot)), m_dev(std::move(devRoot)), m_udevData(std::move(udevDataRoot)) {}

// The position in the returned list is the disk number that DescribeDisk takes, so a change to the
// filter or the sort renumbers disks. A folder that can't be opened gives an empty list.
std::vector<DiskSource> LinuxBlockBackend::ListDisks() {
    std::vector<std::string> names;
    if (DIR* dir = ::opendir(m_sysBlock.c_str())) {
        while (dirent* entry = ::readdir(dir)) {
            const std::string name = entry->d_name;
            if (IsWholeDiskName(name)) names.push_back(name);
        }
        ::closedir(dir);
    }
    std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        // sdX devices sort by length first so that sdz precedes sdaa, as the kernel names them.
        if (a.size() != b.size() && StartsWith(a, "sd") && StartsWith(b, "sd")) return a.size() < b.size();
        return NaturalNameLess(a, b);
    });

    std::vector<DiskSource> disks;
    for (const std::string& name : names) {
        const std::string sys = m_sysBlock + "/" + name;
        DiskSource disk;
        disk.name = name;
        disk.path = m_dev + "/" + name;
        disk.busType = BusTypeOf(name, Resolve(sys));
        disk.mediaType = ReadSysText(sys + "/removable") == "1" ? kMediaRemovable : kMediaFixed;
        disk.vendor = ReadSysText(sys + "/device/vendor");
        disk.product = ReadSysText(sys + "/device/model");
        disk.revision = ReadSysText(sys + "/device/rev");
        if (disk.revision.empty()) disk.revision = ReadSysText(sys + "/device/firmware_rev");
        // The dev attribute holds the device numbers, such as 8:0, which makes the udev record
        // b8:0. The sysfs serial and then the wwid are read only while the serial is still empty.
        disk.serial = UdevProperty(m_udevData, ReadSysText(sys + "/dev"), "ID_SERIAL_SHORT");
        if (disk.serial.empty()) disk.serial = ReadSysText(sys + "/device/serial");
        if (disk.serial.empty()) disk.serial = ReadSysText(sys + "/device/wwid");
        disks.push_back(std::move(disk));
    }
    return disks;
}

// Items are separated by ":" and their parts by ",", so a path can contain neither.
// "/a/x.img,bus=7,serial=S1:/b/y.img" gives two disks, the first with bus type 7 and serial S1.
ImageDiskBackend::ImageDiskBackend(const std::string& setting) {
    std::stringstream items(setting);
    std::string item;
    while (std::getline(items, item, ':')) {
        if (item.empty()) continue;
        // Floppy images ("A=path", "B=path") belong to the drive-letter table, not to the disks.
        if (item.size() > 2 && (item[0] == 'A' || item[0] == 'B') && item[1] == '=') continue;
        std::stringstream parts(item);
        std::string part;
        std::getline(parts, part, ',');
        DiskSource disk;
        disk.path = part;
        const size_t slash = part.rfind('/');
        disk.name = slash == std::string::npos ? part : part.substr(slash + 1);
        while (std::getline(parts, part, ',')) {
            const size_t eq = part.find('=');
            // A part without "=" is skipped, and so is an unknown key. The split is at the first
            // "=", so a value may contain more of them.
            if (eq == std::string::npos) continue;
            const std::string key = part.substr(0, eq), value = part.substr(eq + 1);
            if (key == "bus") disk.busType = static_cast<uint32_t>(std::strtoul(value.c_str(), nullptr, 10));
            else if (key == "vendor") disk.vendor = value;
            else if (key == "product") disk.product = value;
            else if (key == "revision") disk.revision = value;
            else if (key == "serial") disk.serial = value;
            else if (key == "media") disk.mediaType = static_cast<uint32_t>(std::strtoul(value.c_str(), nullptr, 10));
        }
        // The windows name a disk by its vendor and product: an image given neither goes by its file's name.
        if (disk.vendor.empty() && disk.product.empty()) disk.product = disk.name;
        m_disks.push_back(std::move(disk));
    }
}

// Picks the backend on first use and keeps it. The reference outlives the lock, so it must not be
// held across a SetDiskBackend call, which destroys the old object.
IDiskBackend& GetDiskBackend() {
    std::lock_guard<std::mutex> lock(g_backendMutex);
    if (!g_backend) {
        const char* images = std::getenv("VELTA_DISK_IMAGES");
        if (images != nullptr && *images != 0) g_backend = std::make_unique<ImageDiskBackend>(images);
        else g_backend = std::make_unique<LinuxBlockBackend>();
    }
    return *g_backend;
}

void SetDiskBackend(std::unique_ptr<IDiskBackend> backend) {
    std::lock_guard<std::mutex> lock(g_backendMutex);
    // An empty pointer makes the next GetDiskBackend choose from the environment again.
    g_backend = std::move(backend);
}

bool DescribeDisk(int diskNumber, DiskSource& out) {
    if (diskNumber < 0) return false;
    // The disks are listed afresh on each call, so a number can mean another disk after one is
    // added or removed. On failure out is left untouched.
    const std::vector<DiskSource> disks = GetDiskBackend().ListDisks();
    if (static_cast<size_t>(diskNumber) >= disks.size()) return false;
    out = disks[static_cast<size_t>(diskNumber)];
    return true;
}

}  // namespace velta
