// failing-device-fs CONFIG MOUNTPOINT [FUSE options]: serves one disk image, read-only, as a failing disk answers.
// CONFIG lines: "image PATH" (served as /disk.img), "bad FIRST COUNT" (reads touching these sectors fail with EIO),
// "bad FIRST COUNT ERRNO" (they fail with that error number instead, as a device that went away answers ENXIO),
// "slow FIRST COUNT MICROSECONDS" (reads touching them wait that long), "gone FIRST ENXIO|ENODEV|ENOMEDIUM" (the
// disk is pulled out: the first read that reaches sector FIRST, and every read after it, fails with that error).
// Every read that touches a bad sector is counted; reading /reads gives "SECTOR<TAB>READS" a bad sector, /gone the
// number of reads that found the disk gone, and opening /reset sets the counts to zero and plugs the disk in again.
// Reads are passed through unchanged (direct I/O), so the counts are the reads the device was asked for.
#define FUSE_USE_VERSION 31
#include <fuse.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr uint64_t kSector = 512;
const char* const kDisk = "/disk.img";
const char* const kReads = "/reads";
const char* const kReset = "/reset";
const char* const kGone = "/gone";

struct SlowRun {
    uint64_t first, count, micros;
};

struct Served {
    int fd = -1;
    uint64_t size = 0;
    std::map<uint64_t, uint64_t> readsOfBad;  // every bad sector, with the reads that touched it
    std::map<uint64_t, int> errorOfBad;       // the bad sectors that answer other than EIO
    std::vector<SlowRun> slow;
    uint64_t goneFrom = UINT64_MAX;
    int goneError = 0;
    bool gone = false;
    uint64_t goneReads = 0;
    std::mutex lock;
};

Served g_served;

std::string ReadsText() {
    std::lock_guard<std::mutex> hold(g_served.lock);
    std::string text;
    for (const auto& [sector, reads] : g_served.readsOfBad) text += std::to_string(sector) + "\t" + std::to_string(reads) + "\n";
    return text;
}

int GetAttr(const char* path, struct stat* st, fuse_file_info*) {
    std::memset(st, 0, sizeof *st);
    if (std::strcmp(path, "/") == 0) {
        st->st_mode = S_IFDIR | 0555;
        st->st_nlink = 2;
    } else if (std::strcmp(path, kDisk) == 0) {
        st->st_mode = S_IFREG | 0444;
        st->st_nlink = 1;
        st->st_size = static_cast<off_t>(g_served.size);
    } else if (std::strcmp(path, kReads) == 0 || std::strcmp(path, kReset) == 0 || std::strcmp(path, kGone) == 0) {
        st->st_mode = S_IFREG | 0444;
        st->st_nlink = 1;
        st->st_size = 0;
    } else {
        return -ENOENT;
    }
    return 0;
}

int ReadDir(const char* path, void* buffer, fuse_fill_dir_t fill, off_t, fuse_file_info*, fuse_readdir_flags) {
    if (std::strcmp(path, "/") != 0) return -ENOENT;
    for (const char* name : {".", "..", kDisk + 1, kReads + 1, kReset + 1, kGone + 1})
        fill(buffer, name, nullptr, 0, FUSE_FILL_DIR_PLUS);
    return 0;
}

int Open(const char* path, fuse_file_info* fi) {
    if ((fi->flags & O_ACCMODE) != O_RDONLY) return -EROFS;
    if (std::strcmp(path, kReset) == 0) {
        std::lock_guard<std::mutex> hold(g_served.lock);
        for (auto& entry : g_served.readsOfBad) entry.second = 0;
        g_served.goneReads = 0;
        g_served.gone = false;
    } else if (std::strcmp(path, kDisk) != 0 && std::strcmp(path, kReads) != 0 && std::strcmp(path, kGone) != 0) {
        return -ENOENT;
    }
    fi->direct_io = 1;
    return 0;
}

int Read(const char* path, char* buffer, size_t size, off_t offset, fuse_file_info*) {
    if (std::strcmp(path, kReads) == 0 || std::strcmp(path, kGone) == 0) {
        std::string text;
        if (std::strcmp(path, kReads) == 0) {
            text = ReadsText();
        } else {
            std::lock_guard<std::mutex> hold(g_served.lock);
            text = std::to_string(g_served.goneReads) + "\n";
        }
        if (static_cast<size_t>(offset) >= text.size()) return 0;
        const size_t n = std::min(size, text.size() - static_cast<size_t>(offset));
        std::memcpy(buffer, text.data() + offset, n);
        return static_cast<int>(n);
    }
    if (std::strcmp(path, kDisk) != 0) return 0;
    const auto at = static_cast<uint64_t>(offset);
    if (at >= g_served.size || size == 0) return 0;
    const uint64_t length = std::min<uint64_t>(size, g_served.size - at);
    const uint64_t first = at / kSector, last = (at + length - 1) / kSector;
    int error = 0;
    uint64_t wait = 0;
    {
        std::lock_guard<std::mutex> hold(g_served.lock);
        if (g_served.gone || last >= g_served.goneFrom) {
            g_served.gone = true;
            ++g_served.goneReads;
            return -g_served.goneError;
        }
        for (auto it = g_served.readsOfBad.lower_bound(first); it != g_served.readsOfBad.end() && it->first <= last; ++it) {
            ++it->second;
            if (error == 0) {
                const auto own = g_served.errorOfBad.find(it->first);
                error = own != g_served.errorOfBad.end() ? own->second : EIO;
            }
        }
        for (const SlowRun& s : g_served.slow) {
            if (first < s.first + s.count && s.first <= last) wait = std::max(wait, s.micros);
        }
    }
    if (wait != 0) ::usleep(static_cast<useconds_t>(wait));
    if (error != 0) return -error;
    const ssize_t got = ::pread(g_served.fd, buffer, length, offset);
    return got < 0 ? -errno : static_cast<int>(got);
}

bool LoadConfig(const char* path) {
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string key;
        words >> key;
        if (key == "image") {
            std::string image;
            words >> image;
            g_served.fd = ::open(image.c_str(), O_RDONLY | O_CLOEXEC);
            struct stat st {};
            if (g_served.fd < 0 || ::fstat(g_served.fd, &st) != 0) return false;
            g_served.size = static_cast<uint64_t>(st.st_size);
        } else if (key == "bad") {
            uint64_t first = 0, count = 0;
            if (!(words >> first >> count)) return false;
            int error = EIO;
            if (int given = 0; words >> given) {
                if (given <= 0) return false;
                error = given;
            }
            for (uint64_t s = first; s < first + count; ++s) {
                g_served.readsOfBad[s] = 0;
                if (error != EIO) g_served.errorOfBad[s] = error;
            }
        } else if (key == "gone") {
            std::string error;
            if (!(words >> g_served.goneFrom >> error)) return false;
            g_served.goneError = error == "ENXIO"     ? ENXIO
                                 : error == "ENODEV"    ? ENODEV
                                 : error == "ENOMEDIUM" ? ENOMEDIUM
                                                        : 0;
            if (g_served.goneError == 0) return false;
        } else if (key == "slow") {
            SlowRun s{};
            if (!(words >> s.first >> s.count >> s.micros)) return false;
            g_served.slow.push_back(s);
        }
    }
    return g_served.fd >= 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3 || !LoadConfig(argv[1])) {
        std::fprintf(stderr, "usage: failing-device-fs CONFIG MOUNTPOINT [FUSE options] (CONFIG names an image)\n");
        return 2;
    }
    fuse_operations ops{};
    ops.getattr = GetAttr;
    ops.readdir = ReadDir;
    ops.open = Open;
    ops.read = Read;
    std::vector<char*> args{argv[0]};
    for (int i = 2; i < argc; ++i) args.push_back(argv[i]);
    return fuse_main(static_cast<int>(args.size()), args.data(), &ops, nullptr);
}
