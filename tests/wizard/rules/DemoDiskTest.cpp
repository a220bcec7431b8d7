// The demonstration disk of `scripts/run --demo`: built by its script without mounting, presented as the only disk,
// its two volumes listed, and the deleted files of both found and recovered byte for byte; the NTFS deletions are
// checked against Sleuth Kit and ntfsfix, which know nothing of our helper.
#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/FixtureCache.h"
#include "support/TestSupport.h"

namespace {

using velta::test::ProbePath;
using velta::test::RunShell;

// Checks a generated disk image by comparing what several programs report with the manifest
// written beside it. The fixture obtains the image, sorts the manifest rows into deleted and live
// files by volume label, and asks the probe where each volume starts. The tests hand that start
// sector to the probe, to fls, to dd or to the offline helper, so a wrong listing upsets the later
// steps too. The image comes from a fixture cache, so the test that deletes a file does so in a
// scratch copy.
struct Volume {
    std::string label;
    // Counted in 512-byte sectors from the start of the disk, as fls and dd take it; the helper
    // wants bytes, hence the multiplication by 512 there.
    uint64_t start = 0;
    uint64_t sectors = 0;
};

class DemoDisk : public ::testing::Test {
protected:
    // A failed ASSERT here ends SetUp, and GoogleTest then skips the test body, so the tests can
    // rely on a filled image path and manifest.
    void SetUp() override {
        ASSERT_TRUE(velta::test::ToolsInstalled({"sfdisk", "mkfs.fat", "mcopy", "mkntfs", "ntfscp", "convert", "fls",
                                                 "ntfsfix"}));
        std::string why;
        image = velta::test::CachedFixture("make-demo-disk.sh", "", "demo-disk.img", why);
        ASSERT_FALSE(image.empty()) << why;
        for (const auto& row : velta::test::ReadManifest(image + ".manifest")) {
            // The hash is read from row[4], so a shorter row must stop here. A row whose first
            // field is D goes to the deleted files, any other to the live ones, as volume, then
            // path, then hash.
            ASSERT_EQ(row.size(), 5u);
            (row[0] == "D" ? deleted : live)[row[1]][row[2]] = row[4];
        }
    }
    // The volumes the probe lists with the image as the only disk: "disk letter type label ... disk:start+count
    // description".
    std::vector<Volume> Volumes() {
        std::string out;
        // EXPECT and not ASSERT, because ASSERT returns without a value and this method returns a
        // vector. Callers therefore check the number of volumes before indexing.
        EXPECT_EQ(RunShell("VELTA_DISK_IMAGES='" + image + "' '" + ProbePath() + "' devices", &out), 0);
        std::vector<Volume> volumes;
        // Group 2 is the label, 3 the start and 4 the sector count. A field such as 0:2048+65536
        // gives start 2048 and 65536 sectors. A label with a space or no characters does not
        // match, and its line is passed over.
        const std::regex line(R"(^0\t[C-Z]\t(\w+)\t(\w+)\t.*\t0:(\d+)\+(\d+)\t.*$)");
        std::istringstream in(out);
        std::smatch m;
        for (std::string text; std::getline(in, text);) {
            if (std::regex_match(text, m, line)) volumes.push_back({m[2], std::stoull(m[3]), std::stoull(m[4])});
        }
        return volumes;
    }
    std::string Source(const Volume& v) const { return "disk:0@" + std::to_string(v.start); }
    std::string WithDisk() const { return "VELTA_DISK_IMAGES='" + image + "' '" + ProbePath() + "' "; }

    std::string image;
    // The labels in the manifest must equal those the probe prints, since the tests look up by the
    // printed label.
    std::map<std::string, std::map<std::string, std::string>> deleted, live;  // volume → path → sha256
};

TEST_F(DemoDisk, BothVolumesAreListedAndTheirDeletedFilesComeBack) {
    const std::vector<Volume> volumes = Volumes();
    ASSERT_EQ(volumes.size(), 2u);
    EXPECT_EQ(volumes[0].label, "DEMOFAT");
    EXPECT_EQ(volumes[1].label, "DEMONTFS");
    for (const Volume& v : volumes) {
        SCOPED_TRACE(v.label);
        // Looking up an unknown label creates an empty map, so without these two checks a misspelt
        // label could compare empty with empty.
        ASSERT_FALSE(deleted[v.label].empty());
        ASSERT_FALSE(live[v.label].empty());
        std::string out;
        ASSERT_EQ(RunShell(WithDisk() + "tree " + Source(v) + " --deleted", &out), 0);
        std::set<std::string> found;
        std::istringstream in(out);
        for (std::string text; std::getline(in, text);) {
            const size_t tab = text.rfind('\t');
            // The path is the last tab-separated field, and a trailing slash marks a folder, which
            // is left out. The prefix test comes first, so back() is not called on an empty line.
            if (text.rfind("D\t", 0) == 0 && text.back() != '/') found.insert(text.substr(tab + 1));
        }
        std::set<std::string> expected;
        for (const auto& [path, sha] : deleted[v.label]) expected.insert(path);
        EXPECT_EQ(found, expected);

        const std::string dir = velta::test::ScratchDir("DemoRecover" + v.label);
        ASSERT_EQ(RunShell(WithDisk() + "recover " + Source(v) + " '" + dir + "' --deleted >/dev/null 2>&1"), 0);
        std::map<std::string, std::string> back;
        // Drops the first folder of each recovered path, so that Top/Docs/a.txt compares as
        // Docs/a.txt. A path without a slash stays whole, because npos + 1 wraps to 0.
        for (const auto& [path, sha] : velta::test::Sha256Tree(dir)) back[path.substr(path.find('/') + 1)] = sha;
        EXPECT_EQ(back, deleted[v.label]);
    }
}

TEST_F(DemoDisk, TheNtfsDeletionsAreSoundForOtherTools) {
    const std::vector<Volume> volumes = Volumes();
    ASSERT_EQ(volumes.size(), 2u);
    const Volume& ntfs = volumes[1];
    std::string out;
    ASSERT_EQ(RunShell("fls -o " + std::to_string(ntfs.start) + " -r -p '" + image + "'", &out), 0);
    std::set<std::string> flsDeleted, flsLive;
    // In a line like "r/r * 38-128-1:", a tab and a name, the star group matches only for a
    // deleted entry. Names starting with $ are skipped below, as NTFS's own metadata files are
    // named that way.
    const std::regex line(R"(^[-a-z]/[-a-z] (\* )?[0-9-]+:\t(.*)$)");
    std::istringstream in(out);
    std::smatch m;
    for (std::string text; std::getline(in, text);) {
        if (!std::regex_match(text, m, line) || m[2].str()[0] == '$') continue;
        (m[1].matched ? flsDeleted : flsLive).insert(m[2]);
    }
    std::set<std::string> expectedDeleted, expectedLive;
    for (const auto& [path, sha] : deleted["DEMONTFS"]) expectedDeleted.insert(path);
    for (const auto& [path, sha] : live["DEMONTFS"]) expectedLive.insert(path);
    EXPECT_EQ(flsDeleted, expectedDeleted);
    EXPECT_EQ(flsLive, expectedLive);

    const std::string dir = velta::test::ScratchDir("DemoNtfsCheck");
    // ntfsfix and ntfsls expect the volume at byte 0, so it is cut out of the disk. The extra
    // sector holds the backup boot sector, which NTFS keeps just after the sectors its boot record
    // counts.
    ASSERT_EQ(RunShell("dd if='" + image + "' of='" + dir + "/ntfs.img' bs=512 skip=" + std::to_string(ntfs.start) +
                       " count=" + std::to_string(ntfs.sectors + 1) + " status=none"),
              0);
    EXPECT_EQ(RunShell("ntfsfix -n '" + dir + "/ntfs.img' >/dev/null 2>&1"), 0);
    // ntfsls lists the root folder only, so this comparison holds as long as the live files all
    // lie in the root.
    ASSERT_EQ(RunShell("ntfsls '" + dir + "/ntfs.img'", &out), 0);
    std::set<std::string> listed;
    std::istringstream names(out);
    for (std::string text; std::getline(names, text);) listed.insert(text);
    EXPECT_EQ(listed, expectedLive);
}

// The helper refuses what it cannot do soundly, and then leaves the volume as it was.
TEST_F(DemoDisk, TheNtfsHelperRefusesWithoutChangingTheVolume) {
    const std::vector<Volume> volumes = Volumes();
    ASSERT_EQ(volumes.size(), 2u);
    const std::string dir = velta::test::ScratchDir("DemoNtfsHelper");
    const std::string copy = dir + "/disk.img";
    ASSERT_EQ(RunShell("cp '" + image + "' '" + copy + "'"), 0);
    const std::string helper = "python3 '" + velta::test::SourcePath("tests/fixtures/ntfs-offline.py") + "' '" + copy +
                               "@" + std::to_string(volumes[1].start * 512) + "' ";
    const std::string before = velta::test::Sha256File(copy);
    EXPECT_EQ(RunShell(helper + "delete 'No such file.txt' 2>/dev/null"), 1);
    EXPECT_EQ(RunShell(helper + "delete 'To do.txt' 2>/dev/null"), 1) << "deleted already: not in the index";
    EXPECT_EQ(velta::test::Sha256File(copy), before);
    // The successful deletion comes after the hash comparison because it changes the copy. It also
    // shows that the helper accepts this image and offset, so the refusals above were about the
    // names.
    EXPECT_EQ(RunShell(helper + "delete 'Holiday.jpg'"), 0);
    std::string out;
    ASSERT_EQ(RunShell("fls -o " + std::to_string(volumes[1].start) + " -p '" + copy + "' | grep Holiday", &out), 0);
    EXPECT_NE(out.find("* "), std::string::npos) << out;
}

// Built twice, the script gives the same bytes: seeds, ids and times are pinned.
TEST_F(DemoDisk, TheScriptGivesTheSameDiskEveryRun) {
    const std::string dir = velta::test::ScratchDir("DemoAgain");
    // Runs the script directly into a scratch folder instead of asking the cache, which could hand
    // back the very file it is compared with.
    ASSERT_EQ(RunShell("'" + velta::test::SourcePath("tests/fixtures/make-demo-disk.sh") + "' '" + dir + "/demo.img'"), 0);
    EXPECT_EQ(velta::test::Sha256File(dir + "/demo.img"), velta::test::Sha256File(image));
    EXPECT_EQ(velta::test::ReadFileBytes(dir + "/demo.img.manifest"), velta::test::ReadFileBytes(image + ".manifest"));
}

}  // namespace
