// The fill-target fixture (make-fill-target.sh): a FAT16 source of ten deleted files of 102,410 bytes, and a copy
// of its 4 MiB Ext2 target with 1,010 KiB free mounted on a loop device for one test, unmounted and detached when
// it goes. Needs root, losetup and the kernel's Ext2; what a recovery into it left is checked against the manifest.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <unistd.h>

#include "FixtureCache.h"
#include "LoopMount.h"
#include "TestSupport.h"

namespace velta::test {

class FullTargetVolume {
public:
    explicit FullTargetVolume(const std::string& dir) {
        fixture = CachedFixture("make-fill-target.sh", "", "fill-target", why);
        if (fixture.empty()) return;
        for (const auto& row : ReadManifest(fixture + "/manifest")) shaOf[row[0]] = row[2];
        if (::geteuid() != 0) {
            why = "loop devices and mounts need root";
            return;
        }
        if (!ToolsInstalled({"losetup", "mount", "umount"})) {
            why = "losetup or mount is missing";
            return;
        }
        const std::string image = dir + "/target.img";
        std::filesystem::copy_file(fixture + "/target.img", image, std::filesystem::copy_options::overwrite_existing);
        loop.emplace(image, "", "", dir + "/mnt");
        why = loop->why;
        device = loop->device;
        mountPoint = loop->mountPoint;
    }
    FullTargetVolume(const FullTargetVolume&) = delete;
    FullTargetVolume& operator=(const FullTargetVolume&) = delete;

    std::string Source() const { return fixture + "/source.img"; }

    std::string why, fixture, device, mountPoint;
    std::map<std::string, std::string> shaOf;  // name on the source -> sha256

private:
    std::optional<LoopMount> loop;
};

// What a recovery left in its dated folder: each file under its own name whole (its bytes are one of the manifest's
// files), and the names that say a file is incomplete.
struct FilledTargetListing {
    int whole = 0;
    std::set<std::string> incomplete;
};

inline FilledTargetListing ExpectOnlyWholeFilesUnderTheirNames(const std::string& dated,
                                                               const std::map<std::string, std::string>& shaOf) {
    std::set<std::string> shas;
    for (const auto& [name, sha] : shaOf) shas.insert(sha);
    FilledTargetListing listing;
    for (const auto& [path, sha] : Sha256Tree(dated)) {
        if (path.size() > 11 && path.compare(path.size() - 11, 11, ".incomplete") == 0) {
            listing.incomplete.insert(path);
            EXPECT_EQ(shas.count(sha), 0u) << path << " is whole, yet named incomplete";
            continue;
        }
        EXPECT_EQ(shas.count(sha), 1u) << path << " lies under its own name but is not whole";
        ++listing.whole;
    }
    return listing;
}

}  // namespace velta::test
