// A disk image served as a failing disk answers: the failing-device file system (FailingDeviceFs.cpp) serves it as
// MOUNT/disk.img, reads that touch a bad sector failing with EIO and, when a gone sector is given, every read from the
// first that reaches it failing as a pulled-out disk answers; the mount is taken down however the test ends.
// A test program that uses it is set up by velta_uses_failing_device (tests/CMakeLists.txt).
#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "TestSupport.h"
#include "storage/device/IStorageDevice.h"

namespace velta::test {

// Why no failing disk can be served here, or "" when one can.
inline std::string FailingDiskSkipReason() {
    if (std::string(VELTA_FAILING_DEVICE_FS).empty()) return "libfuse3 was not found when the project was configured";
    if (::geteuid() != 0) return "FUSE mounts need root";
    if (!std::filesystem::exists("/dev/fuse")) return "there is no /dev/fuse here";
    if (RunShell("command -v fusermount3 >/dev/null") != 0) return "fusermount3 is missing (scripts/install-deps installs it)";
    return {};
}

struct DiskGoneFrom {
    uint64_t sector = 0;
    std::string error = "ENXIO";  // ENXIO, ENODEV or ENOMEDIUM
};

class FailingDiskFile {
public:
    FailingDiskFile(const std::string& work, const std::string& image, const std::vector<SectorRun>& bad,
                    const std::optional<DiskGoneFrom>& gone = std::nullopt)
        : m_work(work), m_mount(work + "/mnt") {
        std::ostringstream config;
        config << "image " << image << "\n";
        for (const SectorRun& run : bad) config << "bad " << run.firstSector << " " << run.sectorCount << "\n";
        if (gone) config << "gone " << gone->sector << " " << gone->error << "\n";
        WriteFileBytes(work + "/faults.conf", config.str());
        std::filesystem::create_directories(m_mount);
        m_served = RunShell("'" VELTA_FAILING_DEVICE_FS "' '" + work + "/faults.conf' '" + m_mount + "' -s 2>'" + work +
                            "/fs.err'") == 0;
        for (int i = 0; m_served && i < 100 && !std::filesystem::exists(m_mount + "/disk.img"); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        if (m_served && std::filesystem::exists(m_mount + "/disk.img")) m_path = m_mount + "/disk.img";
    }
    ~FailingDiskFile() {
        if (m_served) RunShell("fusermount3 -u '" + m_mount + "' || umount -l '" + m_mount + "'");
    }
    FailingDiskFile(const FailingDiskFile&) = delete;
    FailingDiskFile& operator=(const FailingDiskFile&) = delete;

    // The served disk, or "" when it could not be served (Error says why).
    const std::string& Path() const { return m_path; }
    std::string Error() const { return ReadFileBytes(m_work + "/fs.err"); }
    // The reads that found the disk gone: the first one and every one after it.
    uint64_t GoneReads() const {
        const std::string text = ReadFileBytes(m_mount + "/gone");
        return text.empty() ? 0 : std::stoull(text);
    }

private:
    std::string m_work;
    std::string m_mount;
    std::string m_path;
    bool m_served = false;
};

}  // namespace velta::test
