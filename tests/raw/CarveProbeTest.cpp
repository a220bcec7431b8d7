// velta-probe deepscan and carve on built images: every contiguous file back exact, no hits in random gaps.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <sstream>

#include "CarvingFixtures.h"
#include "support/TestSupport.h"

using velta::test::ProbePath;
using velta::test::RunShell;
using velta::test::ScratchDir;
using velta::test::SourcePath;

using Original = velta::test::LaidSample;
using Carved = velta::test::CarvedFile;
using velta::test::ParseCarvedFiles;
using velta::test::ReadLaidSamples;
using velta::test::Sha256ByPath;

// Builds an image whose manifest records where each sample lies, then holds both probe commands to
// it: deepscan by its hit counts per type, carve by the hash of each file looked up through its
// start sector. The last part carves again into the same output folder and compares the tree
// before and after.
TEST(CarveProbe, EveryContiguousFileExactAndNoFalseHits) {
    ASSERT_TRUE(velta::test::ToolsInstalled({"python3"}));
    const std::string samples = velta::test::CarvingSamplesDir(true);
    ASSERT_FALSE(samples.empty());
    const std::string dir = ScratchDir("carve");
    // The two names after --fragment are laid in pieces and marked so in the manifest. They must
    // still be found at their start, but the loop below expects their hashes to differ.
    ASSERT_EQ(velta::test::LayCarvingImage(samples, dir, "--copies 2 --fragment clip.mp4,photo-wide.jpg"), 0);
    const std::vector<Original> originals = ReadLaidSamples(dir + "/manifest.tsv");
    // Fixing the row count keeps the later comparisons from passing on an empty manifest; the File
    // Identified counter below must show the same 20.
    ASSERT_EQ(originals.size(), 20u);

    std::string scan;
    ASSERT_EQ(RunShell(ProbePath() + " deepscan " + dir + "/image.img --raw-only --types jpg,mp4,mov,3gp 2>/dev/null", &scan), 0);
    std::map<std::string, int> expectedHits;
    // Counts by the text after the last dot, so clip.mp4 adds one to "mp4". A type with no sample
    // reads as 0 in the searches below.
    for (const Original& o : originals) expectedHits[o.name.substr(o.name.rfind('.') + 1)] += 1;
    // The tab after the number ends the match: an expected 2 is not found in a line that says 20.
    EXPECT_NE(scan.find("hits\t40\tJPG\t" + std::to_string(expectedHits["jpg"]) + "\t"), std::string::npos) << scan;
    EXPECT_NE(scan.find("hits\t50\tMP4\t" + std::to_string(expectedHits["mp4"]) + "\t"), std::string::npos) << scan;
    EXPECT_NE(scan.find("hits\t48\tMOV\t" + std::to_string(expectedHits["mov"]) + "\t"), std::string::npos) << scan;
    EXPECT_NE(scan.find("hits\t2\t3GP\t" + std::to_string(expectedHits["3gp"]) + "\t"), std::string::npos) << scan;
    EXPECT_NE(scan.find("counter\tFile Identified\t20\n"), std::string::npos) << scan;

    std::string carve;
    ASSERT_EQ(RunShell(ProbePath() + " carve " + dir + "/image.img " + dir + "/out --types jpg,mp4,mov,3gp 2>/dev/null", &carve), 0);
    const std::vector<Carved> carved = ParseCarvedFiles(carve);
    const std::map<std::string, std::string> hashes = Sha256ByPath(dir + "/out");
    // Holds pointers into originals, which must stay unchanged while the map is used. Keys are
    // byte offsets, whereas carve prints sectors, hence the factor 512 in the lookup.
    std::map<uint64_t, const Original*> byOffset;
    for (const Original& o : originals) byOffset[o.offset] = &o;
    // Equal counts alone would not show that the hits are in the right places; the lookup in the
    // loop checks each start.
    ASSERT_EQ(carved.size(), originals.size()) << carve;
    for (const Carved& c : carved) {
        const auto it = byOffset.find(c.startSector * 512);
        ASSERT_NE(it, byOffset.end()) << "a hit where no file starts: " << c.path;
        const Original& o = *it->second;
        if (o.contiguous) {
            // The lookup works because Sha256ByPath puts the same dir + "/out" before its paths
            // that the probe was given. A path reported but not on disk makes at() throw, which
            // fails the test.
            EXPECT_EQ(hashes.at(c.path), o.sha) << o.name << " at " << o.offset;
        } else {
            EXPECT_NE(hashes.at(c.path), o.sha);  // a file in two pieces is not joined
        }
    }
    // The tree layout under the writer's dated folder: root, type folders, files named by number.
    const size_t folderAt = carve.find("folder\t");
    ASSERT_NE(folderAt, std::string::npos);
    // The 7 is the length of "folder" and its tab. With the label at 100 and the line end at 150,
    // this takes 43 characters from 107.
    const std::string folder = carve.substr(folderAt + 7, carve.find('\n', folderAt) - folderAt - 7);
    EXPECT_NE(folder.find("/out/Recovered data "), std::string::npos) << folder;
    // The quotes are needed because the dated folder and the type folders have spaces in their
    // names.
    EXPECT_EQ(RunShell("test -f '" + folder + "/JPEG Graphics file/FILE001.JPG'"), 0);
    EXPECT_EQ(RunShell("test -f '" + folder + "/3GP Multimedia file/FILE002.3GP'"), 0);
    // A second carve into the same folder makes a folder of its own and leaves the first one as it was.
    ASSERT_EQ(RunShell(ProbePath() + " carve " + dir + "/image.img " + dir + "/out --types jpg >/dev/null 2>&1"), 0);
    // Not const, because the loop uses operator[]: a file that vanished reads as an empty hash and
    // fails the comparison instead of throwing.
    std::map<std::string, std::string> after = Sha256ByPath(dir + "/out");
    for (const auto& [path, sha] : hashes) EXPECT_EQ(after[path], sha) << path;
    EXPECT_GT(after.size(), hashes.size());
}

// No manifest gives the photos' places here, so the carved files are matched by content alone. The
// ntfscat check comes first to show that the file system route fails and the photos must come from
// the raw scan.
TEST(CarveProbe, PhotosOfAnNtfsVolumeWithWipedRecords) {
    ASSERT_TRUE(velta::test::ToolsInstalled({"mkntfs", "ntfslabel", "ntfscp", "ntfsinfo", "ntfscat"}));
    const std::string samples = velta::test::CarvingSamplesDir();
    ASSERT_FALSE(samples.empty());
    const std::string dir = ScratchDir("ntfs");
    const std::vector<std::string> photos = {"photo-plasma.jpg", "photo-noise.jpg", "photo-wide.jpg"};
    std::string names;
    // Each name brings its own leading space, so the list can follow the samples folder directly
    // in the command.
    for (const std::string& p : photos) names += " " + p;
    ASSERT_EQ(RunShell(SourcePath("tests/fixtures/make-ntfs-wiped-photos.sh") + " " + dir + "/ntfs.img " + samples + names), 0);
    // The volume can no longer give them back.
    EXPECT_NE(RunShell("ntfscat " + dir + "/ntfs.img photo-noise.jpg >/dev/null 2>&1"), 0);
    std::string scan;
    ASSERT_EQ(RunShell(ProbePath() + " deepscan " + dir + "/ntfs.img --raw-only 2>/dev/null", &scan), 0);
    EXPECT_NE(scan.find("hits\t40\tJPG\t3\t3\n"), std::string::npos) << scan;
    std::string carve;
    ASSERT_EQ(RunShell(ProbePath() + " carve " + dir + "/ntfs.img " + dir + "/out 2>/dev/null", &carve), 0);
    // A set of hashes is enough: names and folders do not matter, and other files carved from the
    // volume do not fail the test.
    std::set<std::string> carvedHashes;
    for (const auto& [path, sha] : Sha256ByPath(dir + "/out")) carvedHashes.insert(sha);
    for (const std::string& p : photos) {
        EXPECT_TRUE(carvedHashes.count(velta::test::Sha256File(samples + "/" + p))) << p;
    }
}

// Separates the two failure codes: 1 for a source that cannot be opened, 2 for a command line that
// is wrong.
TEST(CarveProbe, BadArgumentsAndSourcesGiveExitCodes) {
    const std::string dir = ScratchDir("args");
    EXPECT_EQ(RunShell(ProbePath() + " deepscan " + dir + "/missing.img >/dev/null 2>&1"), 1);
    // The test never creates x.img, yet 2 is expected and not 1: the bad type name has to be
    // reported ahead of the missing source.
    EXPECT_EQ(RunShell(ProbePath() + " deepscan x.img --types jpg,nonsense >/dev/null 2>&1"), 2);
    EXPECT_EQ(RunShell(ProbePath() + " carve x.img >/dev/null 2>&1"), 2);
    // An empty image: nothing found, nothing written.
    ASSERT_EQ(RunShell("head -c 1048576 /dev/zero > " + dir + "/zero.img"), 0);
    std::string out;
    // Finding nothing is a success, so the exit code is 0 and the count line must still be
    // printed.
    EXPECT_EQ(RunShell(ProbePath() + " carve " + dir + "/zero.img " + dir + "/out 2>/dev/null", &out), 0);
    EXPECT_NE(out.find("carved\t0\n"), std::string::npos) << out;
}
