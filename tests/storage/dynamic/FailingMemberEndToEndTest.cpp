// A FAT16 volume made by mkfs.fat and mtools, laid out over member disks that fail in process: recovery from a
// spanned volume names the file on a member's bad sector, a mirror gives every file from the plex left when the
// other's disk is gone, and a deep scan of a striped volume ends where a member went away.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/fat/CFATDBR.h"
#include "engine/fat/CFATSearchController.h"
#include "engine/fat/FATQuickTree.h"
#include "engine/model/CFileNode.h"
#include "engine/model/IFileProperties.h"
#include "engine/search/CIntelligentSearchController.h"
#include "engine/writer/RecoveredFileWriter.h"
#include "platform/Log.h"
#include "storage/device/DeviceGone.h"
#include "storage/dynamic/CMirrorVolumeDevice.h"
#include "storage/dynamic/CSimpleVolumeDevice.h"
#include "storage/dynamic/CSpannedVolumeDevice.h"
#include "storage/dynamic/CStripedVolumeDevice.h"
#include "support/MemoryDevice.h"
#include "support/MemoryDiskDevice.h"
#include "support/TestSupport.h"

using namespace velta::test;

namespace {

constexpr uint64_t kVolumeSectors = 32768;  // 16 MiB
constexpr uint64_t kMemberStart = 64;       // where each member begins on its disk

// The volume image with SMALL.TXT, MID.TXT and BIG.BIN, and where BIG.BIN's data begins (it is the last file
// written, one run of clusters).
struct FatVolume {
    std::string bytes;
    std::map<std::string, std::string> files;  // name, contents
    uint64_t bigSector = 0;
};

const FatVolume& TheVolume() {
    static const FatVolume volume = [] {
        FatVolume v;
        const std::string dir = ScratchDir("dynamic-fat16");
        const std::string script = "set -e; cd '" + dir + "'; export MTOOLS_SKIP_CHECK=1; rm -f v.img; truncate -s 16M v.img; "
                                   "mkfs.fat -F 16 -s 4 --invariant -i CAFE0052 v.img >/dev/null; "
                                   "echo 'a small file' > SMALL.TXT; yes 'middle' | head -c 5000 > MID.TXT; "
                                   "seq 1 40000 > BIG.BIN; mcopy -i v.img SMALL.TXT MID.TXT BIG.BIN ::/";
        if (RunShell(script) != 0) return v;
        v.bytes = ReadFileBytes(dir + "/v.img");
        for (const char* name : {"SMALL.TXT", "MID.TXT", "BIG.BIN"}) v.files[name] = ReadFileBytes(dir + "/" + name);
        const std::string& big = v.files["BIG.BIN"];
        for (size_t at = v.bytes.find(big.substr(0, 512)); at != std::string::npos; at = v.bytes.find(big.substr(0, 512), at + 1)) {
            if (at % kSectorSize == 0) {
                v.bigSector = at / kSectorSize;
                break;
            }
        }
        return v;
    }();
    return volume;
}

// Member disks holding sectors of the volume image from kMemberStart on, and the volume over them.
struct LaidOutVolume {
    std::vector<std::unique_ptr<MemoryDevice>> devices;
    std::vector<std::unique_ptr<MemoryDiskDevice>> disks;
    std::unique_ptr<IDynamicDevice> volume;

    // A disk whose member sector k holds volume sector sectorOf(k).
    DynamicMember AddMember(const std::string& image, uint64_t memberSectors, uint64_t volumeOffset,
                            const std::function<uint64_t(uint64_t)>& sectorOf) {
        auto device = std::make_unique<MemoryDevice>(kMemberStart + memberSectors + 64);
        for (uint64_t k = 0; k < memberSectors; ++k) {
            std::copy_n(image.data() + sectorOf(k) * kSectorSize, kSectorSize, device->Sector(kMemberStart + k));
        }
        device->KeepUnreadableRecord();
        devices.push_back(std::move(device));
        disks.push_back(std::make_unique<MemoryDiskDevice>(*devices.back()));
        DynamicMember m;
        m.disk = disks.back().get();
        m.startSector = kMemberStart;
        m.volumeOffset = volumeOffset;
        m.sectorCount = memberSectors;
        return m;
    }
};

DynamicVolumeInfo Info() {
    DynamicVolumeInfo info;
    info.sizeSectors = kVolumeSectors;
    return info;
}

// Two members, the first holding the volume's sectors before split.
LaidOutVolume Spanned(const std::string& image, uint64_t split) {
    LaidOutVolume out;
    const DynamicMember first = out.AddMember(image, split, 0, [](uint64_t k) { return k; });
    const DynamicMember second = out.AddMember(image, kVolumeSectors - split, split, [split](uint64_t k) { return split + k; });
    out.volume = CSpannedVolumeDevice::Create(Info(), {first, second});
    return out;
}

// Two members taking stripe units of 128 sectors in turn.
LaidOutVolume Striped(const std::string& image) {
    LaidOutVolume out;
    std::vector<DynamicMember> members;
    for (uint64_t m = 0; m < 2; ++m) {
        members.push_back(out.AddMember(image, kVolumeSectors / 2, 0, [m](uint64_t k) {
            return (k / kDynamicStripeSectors * 2 + m) * kDynamicStripeSectors + k % kDynamicStripeSectors;
        }));
    }
    out.volume = CStripedVolumeDevice::Create(Info(), members);
    return out;
}

// Two plexes, each a whole copy.
LaidOutVolume Mirror(const std::string& image) {
    LaidOutVolume out;
    const DynamicMember first = out.AddMember(image, kVolumeSectors, 0, [](uint64_t k) { return k; });
    const DynamicMember second = out.AddMember(image, kVolumeSectors, 0, [](uint64_t k) { return k; });
    out.volume = CMirrorVolumeDevice::Create(Info(), CSimpleVolumeDevice::Create(Info(), {first}, kDynamicMirror),
                                             CSimpleVolumeDevice::Create(Info(), {second}, kDynamicMirror));
    return out;
}

struct Recovered {
    std::map<std::string, std::string> sums;    // file name, sha256
    std::map<std::string, std::string> failed;  // file name, reason
};

Recovered RecoverAll(IStorageDevice* volume, const std::string& name) {
    Recovered out;
    FileTreeHandle<CFileNode> root(
        QuickBuildFATTree(0, FATEvidenceForVolumeType(CFATDBR::kTypeFAT16), volume, nullptr, true));
    EXPECT_NE(root, nullptr);
    if (root == nullptr) return out;
    static_cast<CFileSystemNode*>(root.get())->ToggleCheck(root.get(), false);
    RecoverTreeJob job;
    EXPECT_EQ(RecoverCheckedTree(nullptr, volume, job, root.get(), ScratchDir(name).c_str(), nullptr), 1);
    for (const auto& [path, sum] : Sha256Tree(job.createdFolder)) out.sums[path.substr(path.rfind('/') + 1)] = sum;
    for (const RecoverTreeJob::FailedFile& f : job.failedFiles) out.failed[f.node->GetProperties()->GetName()] = f.reason;
    return out;
}

}  // namespace

TEST(FailingMemberEndToEnd, RecoveryFromASpannedVolumeNamesTheFileOnAMembersBadSector) {
    ASSERT_TRUE(ToolsInstalled({"mkfs.fat", "mcopy"}));
    const FatVolume& fat = TheVolume();
    ASSERT_FALSE(fat.bytes.empty());
    ASSERT_GT(fat.bigSector, 0u);
    // The second member starts 10 sectors into BIG.BIN; its sector 5 is BIG.BIN's sector 15.
    LaidOutVolume spanned = Spanned(fat.bytes, fat.bigSector + 10);
    ASSERT_TRUE(spanned.volume);
    spanned.devices[1]->AddBadSectors(kMemberStart + 5, 1);

    const Recovered recovered = RecoverAll(spanned.volume.get(), "spanned-recovery");
    EXPECT_EQ(recovered.failed, (std::map<std::string, std::string>{{"BIG.BIN", "1 unreadable sectors written as zeros"}}));
    std::string big = fat.files.at("BIG.BIN");
    std::fill_n(big.begin() + 15 * kSectorSize, kSectorSize, '\0');
    EXPECT_EQ(recovered.sums, (std::map<std::string, std::string>{{"BIG.BIN", Sha256Bytes(big)},
                                                                  {"MID.TXT", Sha256Bytes(fat.files.at("MID.TXT"))},
                                                                  {"SMALL.TXT", Sha256Bytes(fat.files.at("SMALL.TXT"))}}));
    EXPECT_FALSE(spanned.volume->GoneAtSector());
}

TEST(FailingMemberEndToEnd, RecoveryFromAMirrorWithAPlexGoneGivesEveryFileWhole) {
    ASSERT_TRUE(ToolsInstalled({"mkfs.fat", "mcopy"}));
    const FatVolume& fat = TheVolume();
    ASSERT_FALSE(fat.bytes.empty());
    LaidOutVolume mirror = Mirror(fat.bytes);
    ASSERT_TRUE(mirror.volume);
    mirror.devices[0]->GoneFrom(0);

    const Recovered recovered = RecoverAll(mirror.volume.get(), "mirror-recovery");
    EXPECT_TRUE(recovered.failed.empty());
    std::map<std::string, std::string> expected;
    for (const auto& [name, bytes] : fat.files) expected[name] = Sha256Bytes(bytes);
    EXPECT_EQ(recovered.sums, expected);
    EXPECT_TRUE(mirror.devices[0]->GoneAtSector());
    EXPECT_FALSE(mirror.volume->GoneAtSector());
}

TEST(FailingMemberEndToEnd, DeepScanOfAStripedVolumeEndsWhereAMemberWentAway) {
    ASSERT_TRUE(ToolsInstalled({"mkfs.fat", "mcopy"}));
    const FatVolume& fat = TheVolume();
    ASSERT_FALSE(fat.bytes.empty());
    LaidOutVolume striped = Striped(fat.bytes);
    ASSERT_TRUE(striped.volume);
    // Member sector 8192 of the second member is the second unit of row 64: volume sector 129 × 128.
    striped.devices[1]->GoneFrom(kMemberStart + 8192);

    velta::SetLogToStderr(true);
    testing::internal::CaptureStderr();
    CFATSearchController search;
    CIntelligentSearchController pass;
    pass.SetDevice(striped.volume.get());
    pass.AddController(&search);
    EXPECT_TRUE(RunIntelligentSearch(nullptr, &pass, [](const std::function<void()>& job) { job(); }));
    pass.controllers.clear();
    const std::string log = testing::internal::GetCapturedStderr();
    velta::SetLogToStderr(false);

    ASSERT_EQ(striped.volume->GoneAtSector(), std::optional<uint64_t>(129 * 128));
    EXPECT_EQ(MegabytesBeforeSector(129 * 128), 8u) << "what the user is told";
    EXPECT_NE(log.find("Intelligent search ended at sector 16512: the device stopped answering"), std::string::npos)
        << log;
    // The member that still answers is not read on to its end.
    uint64_t furthest = 0;
    for (const auto& [first, count] : striped.devices[0]->reads) furthest = std::max(furthest, first + count);
    EXPECT_LT(furthest, kMemberStart + 8192 + 1000);
}
