// The probe on a disk that is pulled out while it is read, served by a FUSE file system of ours that answers ENXIO
// from a chosen sector on: the lost-partition search and the tree of a saved scan's candidate print what they found,
// say on standard error how far the disk answered, exit 1, and ask the disk at most 64 times after it went.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "storage/image/ImageHeader.h"
#include "support/ByteBuilders.h"
#include "support/FailingDiskFile.h"
#include "support/FixtureCache.h"
#include "support/TestSupport.h"

using namespace velta::test;

namespace {

constexpr uint64_t kMostReadsAfterGone = 64;

std::string SkipReason() {
    if (std::string(VELTA_FAILING_DEVICE_FS).empty()) return "libfuse3 was not found when the project was configured";
    if (::geteuid() != 0) return "FUSE mounts need root";
    if (!std::filesystem::exists("/dev/fuse")) return "there is no /dev/fuse here";
    if (RunShell("command -v fusermount3 >/dev/null") != 0) {
        return "fusermount3 is missing (scripts/install-deps installs it)";
    }
    return {};
}

// The disk served read-only at MOUNT/disk.img, pulled out at a sector; unmounted however the test ends.
class PulledOutDisk {
public:
    PulledOutDisk(const std::string& work, const std::string& image, uint64_t goneFrom) : m_mount(work + "/mnt") {
        std::filesystem::create_directories(m_mount);
        WriteFileBytes(work + "/faults.conf", "image " + image + "\ngone " + std::to_string(goneFrom) + " ENXIO\n");
        m_served = RunShell("'" VELTA_FAILING_DEVICE_FS "' '" + work + "/faults.conf' '" + m_mount + "' -s 2>'" + work +
                            "/fs.err'") == 0;
        for (int i = 0; m_served && i < 100 && !std::filesystem::exists(Disk()); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        m_served = m_served && std::filesystem::exists(Disk());
    }
    ~PulledOutDisk() {
        if (m_served) RunShell("fusermount3 -u '" + m_mount + "' || umount -l '" + m_mount + "'");
    }
    bool Served() const { return m_served; }
    std::string Disk() const { return m_mount + "/disk.img"; }
    // The reads that found the disk gone: the first one and every one after it.
    uint64_t GoneReads() const {
        std::string text;
        RunShell("cat '" + m_mount + "/gone'", &text);
        return text.empty() ? 0 : std::stoull(text);
    }

private:
    std::string m_mount;
    bool m_served = false;
};

struct ProbeRun {
    int status = -1;
    std::string out, err;
};

ProbeRun Probe(const std::string& work, const std::string& args) {
    ProbeRun r;
    r.status = RunShell("'" + ProbePath() + "' " + args + " 2>'" + work + "/probe.err'", &r.out);
    r.err = ReadFileBytes(work + "/probe.err");
    return r;
}

TEST(ProbePulledOutDisk, ItsSearchAndTreesPrintWhatTheyFoundAndSayTheDiskWent) {
    const std::string skip = SkipReason();
    if (!skip.empty()) GTEST_SKIP() << skip;
    std::string why;
    const std::string folder = CachedFixture("make-unplugged-disk.sh", "", "unplugged-disk", why);
    ASSERT_FALSE(folder.empty()) << why;
    const std::string image = folder + "/disk.img";
    const auto layout = ReadManifest(folder + "/layout");
    ASSERT_EQ(layout.size(), 2u);
    const uint64_t fatStart = std::stoull(layout[0][1]), fatTable = std::stoull(layout[0][4]);
    const uint64_t ntfsStart = std::stoull(layout[1][1]);
    const std::string fatLine = "partition\t2\t" + layout[0][1] + "\t" + layout[0][2] + "\t";

    // The saved scan of the disk while it still answered, and the rank of its FAT candidate.
    const std::string work = ScratchDir("probe-pulled-out-disk");
    const std::string rdf = work + "/scan.rdf";
    const ProbeRun scan = Probe(work, "deepscan '" + image + "' --save '" + rdf + "'");
    ASSERT_EQ(scan.status, 0) << scan.err;
    std::string rank;
    std::istringstream lines(scan.out);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream fields(line);
        std::string kind, n, type, start;
        fields >> kind >> n >> type >> start;
        if (kind == "candidate" && type == "2" && start == std::to_string(fatStart) && rank.empty()) rank = n;
    }
    ASSERT_FALSE(rank.empty()) << scan.out;
    const ProbeRun healthy = Probe(work, "load '" + rdf + "' '" + image + "' --candidate " + rank);
    ASSERT_EQ(healthy.status, 0) << healthy.err;
    ASSERT_NE(healthy.out.find("\tPhotos/2021/C.BIN\n"), std::string::npos) << healthy.out;

    // Photos/2021, the last folder made, lies three clusters of one sector past the root.
    const std::string bytes = ReadFileBytes(image);
    ASSERT_GT(bytes.size(), fatStart * 512 + 40);
    const auto* boot = reinterpret_cast<const uint8_t*>(bytes.data() + fatStart * 512);
    const uint64_t fatSectors = boot[36] | boot[37] << 8 | boot[38] << 16 | static_cast<uint64_t>(boot[39]) << 24;
    const uint64_t lastFolder = fatTable + 2 * fatSectors + 3;

    struct Case {
        const char* name;
        std::string args;  // DISK stands for the served disk
        uint64_t goneFrom;
        std::vector<std::string> printed, left;
    };
    const std::vector<Case> cases = {
        {"lost partitions, gone inside the NTFS volume", "lost-partitions DISK", ntfsStart + 16, {fatLine + "CARD\n"},
         {"partition\t3\t"}},
        {"lost partitions, gone inside the FAT's first table", "lost-partitions DISK", fatTable + 8, {fatLine},
         {"partition\t3\t"}},
        {"a saved candidate's tree, gone in the last folder", "load '" + rdf + "' DISK --candidate " + rank,
         lastFolder, {"\tPhotos/A.BIN\n", "\tNotes/D.TXT\n"}, {"2021/C.BIN"}},
        {"a saved candidate's deleted files, gone in the last folder",
         "load '" + rdf + "' DISK --candidate " + rank + " --deleted", lastFolder,
         {"D\t60000\tPhotos/#.BIN\n", "D\t150000\tNotes/#.TXT\n"}, {"2021/#.DAT"}},
        {"a saved candidate's tree, gone inside the FAT", "load '" + rdf + "' DISK --candidate " + rank,
         fatTable + 8, {}, {"Photos/"}},
    };
    const std::regex told("The device stopped answering after ([0-9]+) MB\\. Was it removed\\?\n");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string caseWork = ScratchDir("probe-pulled-out-disk-case");
        PulledOutDisk disk(caseWork, image, c.goneFrom);
        ASSERT_TRUE(disk.Served()) << ReadFileBytes(caseWork + "/fs.err");
        std::string args = c.args;
        args.replace(args.find("DISK"), 4, "'" + disk.Disk() + "'");
        const ProbeRun r = Probe(caseWork, args);
        EXPECT_EQ(r.status, 1) << r.out << r.err;
        std::smatch m;
        ASSERT_TRUE(std::regex_search(r.err, m, told)) << r.err;
        EXPECT_GE(std::stoull(m[1]), c.goneFrom / 2048) << "more than the disk gave";
        for (const std::string& p : c.printed) EXPECT_NE(r.out.find(p), std::string::npos) << p << "\n" << r.out;
        for (const std::string& p : c.left) EXPECT_EQ(r.out.find(p), std::string::npos) << p << "\n" << r.out;
        EXPECT_GE(disk.GoneReads(), 1u);
        EXPECT_LE(disk.GoneReads(), kMostReadsAfterGone + 1);
    }
}

// A zlib image of a card kept on a disk that is pulled out while it is read: its slice served by the failing disk,
// gone from the first read inside the card's big file. Every job over the image keeps what it had, says how far the
// image answered, exits 1 and asks the disk nothing more.
TEST(ProbePulledOutDisk, EveryJobOverAnImageWhoseDiskWentSaysSo) {
    const std::string skip = SkipReason();
    if (!skip.empty()) GTEST_SKIP() << skip;
    std::string why;
    const std::string folder = CachedFixture("make-pulled-card.sh", "", "pulled-card", why);
    ASSERT_FALSE(folder.empty()) << why;
    uint64_t bigFirst = 0;
    std::vector<uint64_t> fileFirsts;
    for (const auto& row : ReadManifest(folder + "/manifest")) {
        if (row[2] == "Middle/big.bin") bigFirst = std::stoull(row[4]);
        fileFirsts.push_back(std::stoull(row[4]));
    }
    ASSERT_NE(bigFirst, 0u);
    const std::string work = ScratchDir("probe-image-disk-gone");
    const std::string edi = work + "/card.edi";
    const ProbeRun made = Probe(work, "image-create '" + folder + "/card.img' '" + edi + "' --method zlib");
    ASSERT_EQ(made.status, 0) << made.err;
    // The slice's sector inside the record of the block a quarter into the big file.
    const uint32_t block = static_cast<uint32_t>((bigFirst + 1024) / 256);
    const std::string index = ReadFileBytes(edi);
    const uint64_t goneFrom = (512 + Le32At(index, 512 + 4 * (block - 1))) / 512 + 1;

    const std::vector<std::pair<const char*, std::string>> jobs = {
        {"recover", "recover IMAGE '" + work + "/out' --deleted"},
        {"deepscan", "deepscan IMAGE"},
        {"carve", "carve IMAGE '" + work + "/carved' --types jpg"},
        {"image-read", "image-read IMAGE"},
        {"image-create", "image-create IMAGE '" + work + "/copy.edi'"},
        {"read", "read IMAGE 0 " + std::to_string(uint64_t{Le32At(index, 272)} * 256)},
    };
    const std::regex told("The device stopped answering after ([0-9]+) MB\\. Was it removed\\?\n");
    for (const auto& [name, args] : jobs) {
        SCOPED_TRACE(name);
        const std::string caseWork = ScratchDir("probe-image-disk-gone-case");
        FailingDiskFile disk(caseWork, work + "/card.part0.edf", {}, DiskGoneFrom{goneFrom});
        ASSERT_FALSE(disk.Path().empty()) << disk.Error();
        WriteFileBytes(work + "/card.edp", disk.Path() + "\r\n");
        std::string line = args;
        line.replace(line.find("IMAGE"), 5, "'" + edi + "'");
        const ProbeRun r = Probe(caseWork, line);
        EXPECT_EQ(r.status, 1) << r.err;
        std::smatch m;
        ASSERT_TRUE(std::regex_search(r.err, m, told)) << r.err;
        // The image goes inside the first block it is asked for whose record the disk did not give: the gone block
        // for a job that reads in order, the first file past it for the deleted-file tree, which reads each file's
        // first sectors.
        uint64_t firstAsked = block * 256;
        if (std::string(name) == "recover") {
            firstAsked = UINT64_MAX;
            for (uint64_t f : fileFirsts) {
                if (f >= block * 256 && f < firstAsked) firstAsked = f;
            }
        }
        EXPECT_GE(std::stoull(m[1]), block * 256 / 2048) << "less than the image gave";
        EXPECT_LE(std::stoull(m[1]), (firstAsked / 256 * 256 + 255) / 2048) << "more than the image gave";
        EXPECT_GE(disk.GoneReads(), 1u);
        EXPECT_LE(disk.GoneReads(), kMostReadsAfterGone + 1);
        if (std::string(name) == "image-read") {
            EXPECT_EQ(r.out, ReadFileBytes(folder + "/card.img").substr(0, block * kImageBlockBytes))
                << "the sectors before it went, and nothing after";
        }
        // The deleted-file tree checks every file's first sectors, the last pictures' past the big file: the disk
        // goes while the tree is read, and nothing is written.
        if (std::string(name) == "recover") {
            EXPECT_FALSE(std::filesystem::exists(work + "/out")) << r.out;
        }
    }
}

}  // namespace
