// The destination's free space and the write probe of the disk-image wizard.
#include "views/diskimage/DestinationSpace.h"

#include <fcntl.h>
#include <mutex>
#include <sys/statvfs.h>
#include <unistd.h>

namespace {

constexpr const char* kProbeSuffix = ".tst";
constexpr size_t kProbeBytes = 512;

// Guards g_provider, which can be replaced while another thread asks for the free space.
std::mutex g_providerLock;
std::function<uint64_t(const std::string&)> g_provider;

}  // namespace

std::string FolderPartOf(const std::string& path) {
    // The slash is kept so that "/a.edi" gives "/" and not an empty string, which FreeMegabytesOf
    // would take for the current folder.
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

uint64_t FreeMegabytesOf(const std::string& folder) {
    {
        std::lock_guard<std::mutex> hold(g_providerLock);
        // The provider runs with the lock held, so it must not call SetFreeSpaceProviderForTests
        // itself: the mutex is not recursive.
        if (g_provider) return g_provider(folder);
    }
    struct statvfs st {};
    if (::statvfs(folder.empty() ? "." : folder.c_str(), &st) != 0) return 0;
    // The product is taken in 128 bits because blocks times fragment size can exceed 64. For
    // example 1000 blocks of 4096 bytes are 4096000 bytes, which rounds down to 3 MiB.
    const unsigned __int128 bytes = static_cast<unsigned __int128>(st.f_bfree) * st.f_frsize;
    const unsigned __int128 mib = bytes / 1024 / 1024;
    return mib > UINT64_MAX ? UINT64_MAX : static_cast<uint64_t>(mib);
}

void SetFreeSpaceProviderForTests(std::function<uint64_t(const std::string& folder)> provider) {
    std::lock_guard<std::mutex> hold(g_providerLock);
    g_provider = std::move(provider);
}

std::string ProbePathFor(const std::string& imagePath) { return imagePath + kProbeSuffix; }

bool ProbeWritable(const std::string& imagePath) {
    if (imagePath.empty()) return false;
    const std::string probe = ProbePathFor(imagePath);
    const int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    // An existing probe name fails here too, before the unlink below, so only a file created by
    // this call is removed.
    if (fd < 0) return false;
    const char zeros[kProbeBytes] = {};
    size_t done = 0;
    while (done < kProbeBytes) {
        const ssize_t n = ::write(fd, zeros + done, kProbeBytes - done);
        if (n <= 0) break;
        done += static_cast<size_t>(n);
    }
    // Some file systems report a failed write only at close, so its result counts as well.
    const bool closed = ::close(fd) == 0;
    ::unlink(probe.c_str());
    return done == kProbeBytes && closed;
}
