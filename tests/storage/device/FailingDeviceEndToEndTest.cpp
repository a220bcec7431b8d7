// A real failing disk: a FAT32 card served by a FUSE file system of ours that fails chosen sectors, seen through a
// read-only loop device as a card in a reader is. The probe finds its tree and images every readable sector,
// asking the device for each bad sector at most twice.
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "engine/fat/CFATSearchController.h"
#include "engine/model/CFileNode.h"
#include "engine/ntfs/CNTFSSearchController.h"
#include "engine/search/CIntelligentSearchController.h"
#include "engine/volume/FileSystemOpeners.h"
#include "engine/writer/RecoveredFileWriter.h"
#include "platform/ByteReader.h"
#include "raw/CRAWSearchController.h"
#include "storage/device/CImageFileDevice.h"
#include "storage/image/CImageFileDeviceWithDecompress.h"
#include "storage/image/ImageTestSupport.h"
#include "support/FixtureCache.h"
#include "support/MemoryDevice.h"
#include "support/ParamName.h"
#include "support/PulledCardRecovery.h"
#include "support/TestSupport.h"

using namespace velta::test;

namespace {

// The FUSE file system and the loop device over it, both taken down however the test ends.
class FailingCard {
public:
    FailingCard(const std::string& work, const std::string& config) : m_mount(work + "/mnt") {
        std::filesystem::create_directories(m_mount);
        m_served = RunShell("'" VELTA_FAILING_DEVICE_FS "' '" + config + "' '" + m_mount + "' -s 2>'" + work +
                            "/fs.err'") == 0;
        for (int i = 0; m_served && i < 100 && !std::filesystem::exists(m_mount + "/disk.img"); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        m_served = m_served && std::filesystem::exists(m_mount + "/disk.img");
        if (m_served && RunShell("losetup -r -f --show '" + m_mount + "/disk.img'", &m_loop) == 0) {
            while (!m_loop.empty() && m_loop.back() == '\n') m_loop.pop_back();
        } else {
            m_loop.clear();
        }
    }
    ~FailingCard() {
        if (!m_loop.empty()) RunShell("losetup -d '" + m_loop + "'");
        if (m_served) RunShell("fusermount3 -u '" + m_mount + "' || umount -l '" + m_mount + "'");
    }
    const std::string& Loop() const { return m_loop; }
    const std::string& Mount() const { return m_mount; }

private:
    std::string m_mount;
    std::string m_loop;
    bool m_served = false;
};

std::string SkipReason() {
    if (std::string(VELTA_FAILING_DEVICE_FS).empty()) return "libfuse3 was not found when the project was configured";
    if (::geteuid() != 0) return "loop devices and FUSE mounts need root";
    if (!std::filesystem::exists("/dev/fuse")) return "there is no /dev/fuse here";
    if (!std::filesystem::exists("/dev/loop-control")) return "there are no loop devices here";
    if (RunShell("command -v losetup >/dev/null && command -v fusermount3 >/dev/null") != 0) {
        return "losetup or fusermount3 is missing (scripts/install-deps installs them)";
    }
    return {};
}

uint64_t FileSector(const std::string& image, const std::string& name) {
    const std::string marker = "VELTA-FILE " + name + "\n";
    for (size_t at = image.find(marker); at != std::string::npos; at = image.find(marker, at + 1)) {
        if (at % kSectorSize == 0) return at / kSectorSize;
    }
    return 0;
}

TEST(FailingDevice, ALoopDeviceOverAFailingCardGivesItsTreeAndAnImageOfEveryReadableSector) {
    const std::string skip = SkipReason();
    if (!skip.empty()) GTEST_SKIP() << skip;
    std::string why;
    const std::string folder = CachedFixture("make-failing-device-volumes.sh", "", "failing-device-volumes", why);
    ASSERT_FALSE(folder.empty()) << why;
    const std::string imagePath = folder + "/fat32.img";
    const std::string image = ReadFileBytes(imagePath);
    velta::ByteReader boot(reinterpret_cast<const uint8_t*>(image.data()), kSectorSize);
    // Both copies of the boot sector's neighbours: the backup six sectors on shares the first page of the card.
    const std::vector<std::pair<uint64_t, uint64_t>> bad{{boot.le16(0x32), 1},
                                                        {boot.le16(0x0E) + 1u, 1},
                                                        {FileSector(image, "small.txt") + 2, 1},
                                                        {FileSector(image, "big.bin") + 100, 64}};
    const std::string work = ScratchDir("failing-device");
    std::ostringstream config;
    config << "image " << imagePath << "\n";
    for (const auto& [first, count] : bad) config << "bad " << first << " " << count << "\n";
    WriteFileBytes(work + "/faults.conf", config.str());

    uint64_t badSectors = 0;
    for (const auto& [first, count] : bad) badSectors += count;

    FailingCard card(work, work + "/faults.conf");
    ASSERT_FALSE(card.Loop().empty()) << ReadFileBytes(work + "/fs.err");
    // Every bad sector with the reads that touched it since the counts were last set to zero.
    auto checkReadsOfBadSectors = [&](const char* phase, uint64_t fewest) {
        std::string reads;
        ASSERT_EQ(RunShell("cat '" + card.Mount() + "/reads'", &reads), 0);
        std::istringstream lines(reads);
        uint64_t sector = 0, count = 0, listed = 0;
        while (lines >> sector >> count) {
            ++listed;
            EXPECT_GE(count, fewest) << phase << ", sector " << sector;
            EXPECT_LE(count, 2u) << phase << ", sector " << sector;
        }
        EXPECT_EQ(listed, badSectors) << phase;
    };

    // The tree of the card as the image file of it gives it: none of the bad sectors lies on its way.
    std::string tree, healthyTree;
    ASSERT_EQ(RunShell("'" + ProbePath() + "' tree '" + imagePath + "'", &healthyTree), 0);
    EXPECT_NE(healthyTree.find("D\t2000\tDocs/"), std::string::npos) << healthyTree;
    EXPECT_EQ(RunShell("'" + ProbePath() + "' tree '" + card.Loop() + "'", &tree), 0);
    EXPECT_EQ(tree, healthyTree);
    checkReadsOfBadSectors("tree", 0);

    ASSERT_EQ(RunShell("cat '" + card.Mount() + "/reset'"), 0);
    std::string created;
    const std::string edi = work + "/card.edi";
    EXPECT_EQ(RunShell("'" + ProbePath() + "' image-create '" + card.Loop() + "' '" + edi + "' 2>/dev/null", &created), 1);
    EXPECT_NE(created.find("unreadable\t" + std::to_string(badSectors) + "\n"), std::string::npos) << created;
    checkReadsOfBadSectors("image", 1);

    std::string expected = image;
    for (const auto& [first, n] : bad) expected.replace(first * kSectorSize, n * kSectorSize, n * kSectorSize, '\0');
    CImageFileDeviceWithDecompress written(edi.c_str());
    const uint64_t total = image.size() / kSectorSize;
    ASSERT_EQ(written.GetTotalSectors(), total);
    std::string back(image.size(), '\0');
    ASSERT_TRUE(written.ReadSectors(back.data(), 0, total));
    for (uint64_t s = 0; s < total; ++s) {
        ASSERT_EQ(back.compare(s * kSectorSize, kSectorSize, expected, s * kSectorSize, kSectorSize), 0) << "sector " << s;
    }
}

// The card through a loop device of 4096-byte logical blocks, as many USB disks are: each read reaches the card a
// block at a time, so the salvage of a failed read goes a block at a time too, and a bad sector is still asked for
// at most twice.
TEST(FailingDevice, ALoopDeviceOfLargeBlocksAsksForEachBadSectorTwiceAtMost) {
    const std::string skip = SkipReason();
    if (!skip.empty()) GTEST_SKIP() << skip;
    std::string why;
    const std::string folder = CachedFixture("make-failing-device-volumes.sh", "", "failing-device-volumes", why);
    ASSERT_FALSE(folder.empty()) << why;
    const std::string imagePath = folder + "/fat32.img";
    const std::string image = ReadFileBytes(imagePath);
    const std::vector<std::pair<uint64_t, uint64_t>> bad{{FileSector(image, "small.txt") + 2, 1},
                                                        {FileSector(image, "big.bin") + 100, 64}};
    const std::string work = ScratchDir("failing-device-4k");
    std::ostringstream config;
    config << "image " << imagePath << "\n";
    for (const auto& [first, count] : bad) config << "bad " << first << " " << count << "\n";
    WriteFileBytes(work + "/faults.conf", config.str());
    FailingCard card(work, work + "/faults.conf");
    ASSERT_FALSE(card.Loop().empty()) << ReadFileBytes(work + "/fs.err");
    std::string loop;
    ASSERT_EQ(RunShell("losetup -r -b 4096 -f --show '" + card.Mount() + "/disk.img'", &loop), 0);
    while (!loop.empty() && loop.back() == '\n') loop.pop_back();
    struct Detach {
        std::string loop;
        ~Detach() { RunShell("losetup -d '" + loop + "'"); }
    } detach{loop};

    ASSERT_EQ(RunShell("cat '" + card.Mount() + "/reset'"), 0);
    std::string created;
    const std::string edi = work + "/card.edi";
    EXPECT_EQ(RunShell("'" + ProbePath() + "' image-create '" + loop + "' '" + edi + "' 2>/dev/null", &created), 1);
    std::string reads;
    ASSERT_EQ(RunShell("cat '" + card.Mount() + "/reads'", &reads), 0);
    std::istringstream lines(reads);
    uint64_t sector = 0, count = 0, listed = 0;
    while (lines >> sector >> count) {
        ++listed;
        EXPECT_LE(count, 2u) << "sector " << sector;
    }
    EXPECT_EQ(listed, 65u);
    // The blocks that hold a bad sector are lost whole, and nothing else.
    CImageFileDeviceWithDecompress written(edi.c_str());
    const uint64_t total = image.size() / kSectorSize;
    ASSERT_EQ(written.GetTotalSectors(), total);
    std::string back(image.size(), '\0');
    written.ReadSectors(back.data(), 0, total);
    for (uint64_t s = 0; s < total; ++s) {
        const bool lost = std::any_of(bad.begin(), bad.end(), [s](const auto& r) {
            return s / 8 >= r.first / 8 && s / 8 <= (r.first + r.second - 1) / 8;
        });
        const std::string want = lost ? std::string(kSectorSize, '\0') : image.substr(s * kSectorSize, kSectorSize);
        ASSERT_EQ(back.compare(s * kSectorSize, kSectorSize, want), 0) << "sector " << s;
    }
}

// Every reader of the card in-process, on the program's own failing device: the reads asked of the failing copy
// stay within those of a clean copy (a quarter more), the one salvage of each failed read of several sectors (a
// read a sector), and 4 a bad sector read; no bad sector is read more than twice.
struct ReaderCase {
    const char* name;
    const char* volume;  // fat32.img or ntfs.img of the fixture
    void (*run)(IStorageDevice& device, const std::string& work);
};

void Search(IStorageDevice& device, SearchControllerList controllers) {
    CIntelligentSearchController search;
    search.SetDevice(&device);
    for (IFileSystemSearchController* c : controllers) search.AddController(c);
    CRawFileInfoList hits;
    SetRawFileInfoListForAll(search.controllers, &hits);
    EXPECT_TRUE(RunIntelligentSearch(nullptr, &search));
    for (IFileSystemSearchController* c : search.controllers) delete c;
}

void Tree(IStorageDevice& device, FileSystemFamily family) {
    const FileSystemOpener& opener = FileSystemOpenerOf(family);
    const uint32_t type = opener.treeType(&device);
    ASSERT_NE(type, static_cast<uint32_t>(kFsUnknown));
    const QuickTreeBuild build = opener.buildQuickTree(type, &device, nullptr, {});
    EXPECT_NE(build.root, nullptr) << build.failure;
}

// The FAT tree, then every file of it written out.
void Recover(IStorageDevice& device, const std::string& work) {
    const FileSystemOpener& opener = FileSystemOpenerOf(FileSystemFamily::kFat);
    QuickTreeBuild build = opener.buildQuickTree(opener.treeType(&device), &device, nullptr, {});
    ASSERT_NE(build.root, nullptr) << build.failure;
    CFileNode* root = build.root.get();
    static_cast<CFileSystemNode*>(root)->ToggleCheck(root, false);
    std::filesystem::create_directories(work);
    RecoverTreeJob job;
    EXPECT_EQ(RecoverCheckedTree(nullptr, &device, job, root, work.c_str(), nullptr), 1);
}

class ReaderReads : public ::testing::TestWithParam<ReaderCase> {};

TEST_P(ReaderReads, AskTheFailingCardForLittleMoreThanTheCleanOne) {
    const ReaderCase& c = GetParam();
    std::string why;
    const std::string folder = CachedFixture("make-failing-device-volumes.sh", "", "failing-device-volumes", why);
    ASSERT_FALSE(folder.empty()) << why;
    const std::string image = ReadFileBytes(folder + "/" + c.volume);
    velta::ByteReader boot(reinterpret_cast<const uint8_t*>(image.data()), kSectorSize);
    std::vector<SectorRun> bad{{FileSector(image, "small.txt") + 2, 1}, {FileSector(image, "big.bin") + 100, 64}};
    if (std::string(c.volume) == "fat32.img") {
        bad.push_back({boot.le16(0x0E) + 1u, 1});  // the first FAT
    } else {
        const uint64_t clusterSectors = boot.u8(0x0D) * uint64_t{boot.le16(0x0B)} / kSectorSize;
        bad.push_back({boot.le64(0x30) * clusterSectors + 70, 2});  // an MFT record
    }
    const std::string work = ScratchDir(std::string("reader-reads-") + c.name);
    MemoryDevice clean(image);
    clean.KeepUnreadableRecord();
    c.run(clean, work + "/clean");
    MemoryDevice failing(image);
    for (const SectorRun& r : bad) failing.AddBadSectors(r.firstSector, r.sectorCount);
    failing.KeepUnreadableRecord();
    c.run(failing, work + "/failing");

    auto touchesBad = [&](uint64_t first, uint64_t count) {
        return std::any_of(bad.begin(), bad.end(), [&](const SectorRun& r) {
            return first < r.firstSector + r.sectorCount && r.firstSector < first + count;
        });
    };
    uint64_t salvage = 0;
    for (const auto& [first, count] : failing.reads) {
        if (count > 1 && touchesBad(first, count)) salvage += count;
    }
    uint64_t badRead = 0;
    for (const SectorRun& r : bad) {
        for (uint64_t s = r.firstSector; s < r.firstSector + r.sectorCount; ++s) {
            const uint64_t reads = failing.ReadsOf(s);
            EXPECT_LE(reads, 2u) << "sector " << s;
            if (reads != 0) ++badRead;
        }
    }
    EXPECT_GT(badRead, 0u) << "the reader never met a bad sector";
    const double budget = 1.25 * static_cast<double>(clean.reads.size()) + static_cast<double>(salvage + 4 * badRead);
    EXPECT_LE(static_cast<double>(failing.reads.size()), budget)
        << "clean " << clean.reads.size() << ", salvage " << salvage << ", bad sectors read " << badRead;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ReaderReads,
    ::testing::Values(
        ReaderCase{"fat_tree", "fat32.img", [](IStorageDevice& d, const std::string&) { Tree(d, FileSystemFamily::kFat); }},
        ReaderCase{"ntfs_tree", "ntfs.img", [](IStorageDevice& d, const std::string&) { Tree(d, FileSystemFamily::kNtfs); }},
        ReaderCase{"fat_recover", "fat32.img", Recover},
        ReaderCase{"carve", "fat32.img", [](IStorageDevice& d, const std::string&) { Search(d, {new CRAWSearchController}); }},
        ReaderCase{"deep_scan", "ntfs.img",
                   [](IStorageDevice& d, const std::string&) {
                       Search(d, {new CNTFSSearchController, new CFATSearchController, new CRAWSearchController});
                   }},
        ReaderCase{"image", "fat32.img",
                   [](IStorageDevice& d, const std::string& work) {
                       std::filesystem::create_directories(work);
                       WriteImage(d, work + "/card.edi", ImageOptions{});
                   }}),
    velta::test::ParamName());

}  // namespace

namespace {

// The errors a read can meet, from a real descriptor: those of a device or medium that went away end every read of
// it, and EIO is a bad sector that leaves the sectors around it readable.
struct ReadErrorCase {
    const char* name;
    int error;
    bool gone;
};

class ReadErrors : public ::testing::TestWithParam<ReadErrorCase> {};

TEST_P(ReadErrors, OfADeviceThatWentAwayEndItsReadsAndEioIsABadSector) {
    const std::string skip = SkipReason();
    if (!skip.empty()) GTEST_SKIP() << skip;
    const ReadErrorCase& c = GetParam();
    std::string why;
    const std::string folder = CachedFixture("make-failing-device-volumes.sh", "", "failing-device-volumes", why);
    ASSERT_FALSE(folder.empty()) << why;
    const std::string imagePath = folder + "/fat32.img";
    const std::string image = ReadFileBytes(imagePath);
    const uint64_t failing = FileSector(image, "big.bin") + 4;
    const std::string work = ScratchDir(std::string("read-errors-") + c.name);
    WriteFileBytes(work + "/faults.conf", "image " + imagePath + "\nbad " + std::to_string(failing) + " 1 " +
                                              std::to_string(c.error) + "\n");
    FailingCard card(work, work + "/faults.conf");
    ASSERT_FALSE(card.Loop().empty()) << ReadFileBytes(work + "/fs.err");
    // The served file itself: a loop device over it would answer EIO for every error.
    CImageFileDevice device((card.Mount() + "/disk.img").c_str());
    std::string buffer(16 * kSectorSize, 'x');
    std::vector<SectorRun> unreadable;
    EXPECT_FALSE(device.ReadSectorsNotingUnreadable(buffer.data(), failing - 8, 16, unreadable));
    if (c.gone) {
        EXPECT_EQ(device.GoneAtSector(), std::optional<uint64_t>(failing - 8));
        EXPECT_EQ(buffer, std::string(buffer.size(), '\0'));
    } else {
        EXPECT_EQ(device.GoneAtSector(), std::nullopt);
        EXPECT_EQ(unreadable, std::vector<SectorRun>({{failing, 1}}));
        std::string expected = image.substr((failing - 8) * kSectorSize, buffer.size());
        expected.replace(8 * kSectorSize, kSectorSize, kSectorSize, '\0');
        EXPECT_TRUE(buffer == expected) << "the sectors around the bad one are not read";
    }
    // Neither is asked for again, and a bad sector does not stop the reads of the rest as a gone device does.
    EXPECT_FALSE(device.ReadSectors(buffer.data(), failing - 8, 16));
    EXPECT_EQ(device.ReadSectors(buffer.data(), 0, 16), !c.gone);
    std::string reads;
    ASSERT_EQ(RunShell("cat '" + card.Mount() + "/reads'", &reads), 0);
    EXPECT_EQ(reads, std::to_string(failing) + (c.gone ? "\t1\n" : "\t2\n")) << "the one read and its salvage";
}

INSTANTIATE_TEST_SUITE_P(Cases, ReadErrors,
                         ::testing::Values(ReadErrorCase{"ENXIO", ENXIO, true}, ReadErrorCase{"ENODEV", ENODEV, true},
                                           ReadErrorCase{"ENOMEDIUM", ENOMEDIUM, true},
                                           ReadErrorCase{"EIO", EIO, false}),
                         velta::test::ParamName());

// A card reader whose card is pulled out between two files: the loop device's file is emptied and its size read
// again (losetup -c), so the device's size reads 0 from then on, as a reader's does. The recovery ends in the next
// file, and the device says how far it was read.
class ShrinkingLoop : public IStorageDevice {
public:
    ShrinkingLoop(const std::string& loop, const std::string& file, uint64_t lastSectorBefore)
        : m_device(loop.c_str()), m_loop(loop), m_file(file), m_last(lastSectorBefore) {}
    bool ReadSectors(void* buffer, uint64_t first, uint64_t count) override {
        std::vector<SectorRun> unreadable;
        return ReadSectorsNotingUnreadable(buffer, first, count, unreadable);
    }
    bool ReadSectorsNotingUnreadable(void* buffer, uint64_t first, uint64_t count,
                                     std::vector<SectorRun>& unreadable) override {
        std::lock_guard<std::mutex> hold(m_lock);
        if (m_shrunk) ++readsAfter;
        const bool read = m_device.ReadSectorsNotingUnreadable(buffer, first, count, unreadable);
        if (!m_shrunk && first <= m_last && m_last < first + count) {
            m_shrunk = RunShell("truncate -s 0 '" + m_file + "' && losetup -c '" + m_loop + "'") == 0;
            shrunk = m_shrunk && RunShell("blockdev --getsize64 '" + m_loop + "' | grep -qx 0") == 0;
        }
        return read;
    }
    uint64_t GetTotalSectors() override { return m_device.GetTotalSectors(); }
    bool Open() override { return m_device.Open(); }
    bool Close() override { return m_device.Close(); }
    std::optional<uint64_t> GoneAtSector() override { return m_device.GoneAtSector(); }

    bool shrunk = false;
    uint64_t readsAfter = 0;

private:
    CImageFileDevice m_device;
    std::string m_loop, m_file;
    uint64_t m_last;
    std::mutex m_lock;
    bool m_shrunk = false;
};

TEST(PulledOutReader, ADeviceWhoseSizeDropsTo0IsGoneAndTheRecoveryEndsInTheNextFile) {
    if (::geteuid() != 0) GTEST_SKIP() << "loop devices need root";
    if (!std::filesystem::exists("/dev/loop-control") || RunShell("command -v losetup >/dev/null") != 0) {
        GTEST_SKIP() << "there are no loop devices or no losetup here";
    }
    std::string why;
    const PulledCard card = LoadPulledCard(why);
    ASSERT_FALSE(card.folder.empty()) << why;
    const std::string work = ScratchDir("shrinking-loop");
    const std::string file = work + "/card.img";
    std::filesystem::copy_file(card.folder + "/card.img", file, std::filesystem::copy_options::overwrite_existing);
    std::string loop;
    ASSERT_EQ(RunShell("losetup -r -f --show '" + file + "'", &loop), 0);
    while (!loop.empty() && loop.back() == '\n') loop.pop_back();
    struct Detach {
        std::string loop;
        ~Detach() { RunShell("losetup -d '" + loop + "'"); }
    } detach{loop};

    ShrinkingLoop reader(loop, file, card.bigFileEnds);
    const uint64_t sectors = reader.GetTotalSectors();
    ASSERT_GT(sectors, 0u);
    RecoverTreeJob job;
    RecoverPulledCard(reader, work + "/out", job);
    ASSERT_TRUE(reader.shrunk) << "the loop device's size did not drop to 0";

    EXPECT_TRUE(reader.GoneAtSector().has_value()) << "a device whose size dropped to 0 is not taken for gone";
    EXPECT_EQ(reader.GetTotalSectors(), sectors) << "its sectors are not all past its end now";
    EXPECT_LE(reader.readsAfter, 64u);
    ExpectThePulledCardEndedInTheFileAfterTheBigOne(job, card);
}

}  // namespace
