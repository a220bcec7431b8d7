// velta-probe recover, carve and image-create against a target that meets their source in each way a user makes
// one (a folder on the mounted source device, on a loop device over the source file, whole, at an offset or as a
// partition; the source file itself; a slice of a source image): every job is refused with exit 2 and the caution
// before it writes anything, and afterwards the card's ten deleted files come back byte for byte.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

#include "storage/image/ImageHeader.h"
#include "support/FixtureCache.h"
#include "support/LoopMount.h"
#include "support/TestSupport.h"

namespace fs = std::filesystem;
using velta::test::LoopMount;
using velta::test::RunShell;

namespace {

constexpr const char* kCaution = "CAUTION! Please do not save found files to the same drive where files get lost.";

// The probe's command line; with stderrOnly its standard error becomes the shell's output.
std::string Probe(const std::string& args, bool stderrOnly = false) {
    return "'" + velta::test::ProbePath() + "' " + args + (stderrOnly ? " 2>&1 >/dev/null" : " >/dev/null 2>&1");
}

// The sorted sha256 of every file under folder.
std::vector<std::string> HashesUnder(const std::string& folder) {
    std::vector<std::string> out;
    for (const auto& [path, hash] : velta::test::Sha256Tree(folder)) out.push_back(hash);
    std::sort(out.begin(), out.end());
    return out;
}

// The sorted sha256 of the files a fixture's manifest lists (name, size, sha256).
std::vector<std::string> ManifestHashes(const std::string& path) {
    std::vector<std::string> out;
    for (const std::vector<std::string>& row : velta::test::ReadManifest(path)) out.push_back(row.at(2));
    std::sort(out.begin(), out.end());
    return out;
}

std::vector<std::string> Listing(const std::string& folder) {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(folder)) out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
}

class ProbeTargetOnSource : public ::testing::Test {
protected:
    void SetUp() override {
        if (::geteuid() != 0) GTEST_SKIP() << "loop devices and kernel mounts need root";
        std::string why;
        const std::string card = velta::test::CachedFixture("make-deleted-ext2-card.sh", "", "deleted-ext2-card.img", why);
        ASSERT_FALSE(card.empty()) << why;
        const std::string disk =
            velta::test::CachedFixture("make-deleted-ext2-card.sh", "partitioned", "deleted-ext2-disk.img", why);
        ASSERT_FALSE(disk.empty()) << why;
        m_dir = velta::test::ScratchDir("ProbeTargetOnSource");
        fs::copy_file(card, m_dir + "/card.img");
        fs::copy_file(disk, m_dir + "/disk.img");
        m_sums = ManifestHashes(card + ".manifest");
        ASSERT_EQ(m_sums.size(), 10u);
        ASSERT_EQ(ManifestHashes(disk + ".manifest"), m_sums);
    }

    // The deleted files recovered from source into a new folder, as their hashes.
    std::vector<std::string> RecoveredFrom(const std::string& source, const std::string& name) {
        const std::string out = m_dir + "/after-" + name;
        EXPECT_EQ(RunShell(Probe("recover '" + source + "' '" + out + "' --deleted")), 0) << source;
        return HashesUnder(out);
    }

    std::string m_dir;
    std::vector<std::string> m_sums;
};

TEST_F(ProbeTargetOnSource, EveryJobRefusesATargetOnItsSourceAndTheDeletedFilesStayWhole) {
    const std::string card = m_dir + "/card.img", disk = m_dir + "/disk.img", edi = m_dir + "/image/card.edi";
    fs::create_directories(m_dir + "/image");
    // Several slices, so that a slice is a file of its own.
    ASSERT_EQ(RunShell(Probe("image-create '" + card + "' '" + edi + "' --method stored --slice-sectors " +
                             std::to_string(kImageMinSliceSectors * 16))),
              0);
    ASSERT_TRUE(fs::exists(m_dir + "/image/card.part1.edf"));
    LoopMount whole(card, "", "", m_dir + "/whole");
    if (!whole.why.empty()) GTEST_SKIP() << whole.why;
    LoopMount offset(disk, "-o 1048576", "", m_dir + "/offset");
    ASSERT_TRUE(offset.why.empty()) << offset.why;
    LoopMount parted(disk, "-P", "p1", m_dir + "/parted");
    ASSERT_TRUE(parted.why.empty()) << parted.why;

    const std::string slice = m_dir + "/image/card.part1.edf";
    const struct {
        const char* name;
        std::string recoverSource;  // recover reads a partition of a disk image as IMAGE@SECTOR
        std::string source;         // carve and image-create read it whole
        std::string target;
        bool file;  // the target is a file that is there; else a folder not made yet
    } rows[] = {
        {"a folder on the mount of the source device", whole.device, whole.device, whole.mountPoint + "/out", false},
        {"a folder on a loop device over the source file", card, card, whole.mountPoint + "/out", false},
        {"a folder on a loop device at the partition's offset", disk + "@2048", disk, offset.mountPoint + "/out", false},
        {"a folder on a partition of a partitioned loop", disk + "@2048", disk, parted.mountPoint + "/out", false},
        {"the source file itself", card, card, card, true},
        {"a slice of the source image", edi, edi, slice, true},
        {"the slice list of the source image", edi, edi, m_dir + "/image/card.edp", true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string mount = row.file ? std::string() : fs::path(row.target).parent_path().string();
        const std::string before = row.file ? velta::test::Sha256File(row.target) : std::string();
        const std::string image = row.file ? row.target : row.target + "/copy.edi";
        const struct {
            const char* job;
            std::string args;
        } jobs[] = {
            {"recover", "recover '" + row.recoverSource + "' '" + row.target + "' --deleted"},
            {"carve", "carve '" + row.source + "' '" + row.target + "'"},
            {"image-create", "image-create '" + row.source + "' '" + image + "' --method zlib"},
        };
        for (const auto& job : jobs) {
            SCOPED_TRACE(job.job);
            std::string err;
            EXPECT_EQ(RunShell(Probe(job.args, true), &err), 2) << err;
            EXPECT_NE(err.find(kCaution), std::string::npos) << err;
            if (row.file) {
                EXPECT_EQ(velta::test::Sha256File(row.target), before) << "the source file is untouched";
            } else {
                EXPECT_FALSE(fs::exists(row.target)) << "nothing is made on the source";
                EXPECT_EQ(Listing(mount), std::vector<std::string>{"lost+found"});
            }
        }
    }
    // Elsewhere the same jobs run.
    EXPECT_EQ(RunShell(Probe("recover '" + card + "' '" + m_dir + "/elsewhere' --deleted")), 0);
    EXPECT_EQ(HashesUnder(m_dir + "/elsewhere"), m_sums);
    EXPECT_EQ(RunShell(Probe("image-create '" + disk + "' '" + m_dir + "/elsewhere.edi' --method zlib")), 0);

    whole.Release();
    offset.Release();
    parted.Release();
    EXPECT_EQ(RecoveredFrom(card, "card"), m_sums) << "all ten deleted files of the card, byte for byte";
    EXPECT_EQ(RecoveredFrom(disk + "@2048", "disk"), m_sums) << "all ten of the partitioned disk";
    EXPECT_EQ(RecoveredFrom(edi, "image"), m_sums) << "all ten of the card's image";
}

}  // namespace
