// Archives whose members stand at sector starts, laid on an image and carved by the probe: each archive comes back
// once and whole, none of its members as an archive of its own, and the photos and documents stored in them too,
// whatever the number of threads that measured them.
#include <gtest/gtest.h>

#include <cctype>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "CarvingFixtures.h"
#include "engine/model/RawFileType.h"
#include "support/TestSupport.h"

using velta::test::CarvedFile;
using velta::test::LaidSample;
using velta::test::ReadFileBytes;
using velta::test::RunShell;

namespace {

const velta::test::SampleFamily kArchiveMembers{"make-archive-members-samples.sh", "archive-members",
                                                {"zip", "tar", "convert", "ps2pdf", "python3"}};

// A file stored in an archive: its name and where its data lie in the archive.
struct Stored {
    std::string archive, name;
    uint64_t offset = 0, size = 0;
};

struct Carving {
    std::string samples;
    std::vector<LaidSample> laid;
    std::vector<CarvedFile> files;
    std::vector<Stored> stored;
    uint64_t archiveHits = 0;  // the scan's tar and ZIP hits, members included
};

// The archive types carved, with the photo and the document types.
std::string Types() {
    std::ostringstream s;
    s << kRawTypeZip << ',' << kRawTypeDocx << ',' << kRawTypeTar << ',' << kRawTypeJpg << ',' << kRawTypePdf;
    return s.str();
}

// Every sample on one image, scanned and carved by the probe with the given threads; made once for each count.
const Carving& CarvedWith(unsigned threads) {
    static std::map<unsigned, Carving> made;
    if (auto it = made.find(threads); it != made.end()) return it->second;
    Carving& c = made[threads];
    const std::string dir = velta::test::FamilySamplesDir(kArchiveMembers);
    if (dir.empty()) return c;
    c.samples = dir + "/samples";
    std::istringstream inner(ReadFileBytes(dir + "/inner.tsv"));
    for (Stored s; std::getline(inner, s.archive, '\t') && std::getline(inner, s.name, '\t') && inner >> s.offset >> s.size;
         inner.ignore()) {
        c.stored.push_back(s);
    }
    const std::string scratch = velta::test::ScratchDir("archive-members-" + std::to_string(threads));
    EXPECT_EQ(velta::test::LayCarvingImage(c.samples, scratch, "--copies 2"), 0);
    c.laid = velta::test::ReadLaidSamples(scratch + "/manifest.tsv");
    const std::string env = "VELTA_SCAN_THREADS=" + std::to_string(threads) + " ";
    std::string scan, carve;
    EXPECT_EQ(RunShell(env + velta::test::ProbePath() + " deepscan " + scratch + "/image.img --raw-only --types " + Types() +
                           " 2>/dev/null", &scan), 0);
    std::istringstream lines(scan);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream f(line);
        std::string tag, ext;
        uint32_t code = 0;
        uint64_t hits = 0;
        if (f >> tag >> code >> ext >> hits && tag == "hits" && (code == kRawTypeZip || code == kRawTypeDocx || code == kRawTypeTar)) {
            c.archiveHits += hits;
        }
    }
    EXPECT_EQ(RunShell(env + velta::test::ProbePath() + " carve " + scratch + "/image.img " + scratch + "/out --types " + Types() +
                           " 2>/dev/null", &carve), 0);
    c.files = velta::test::ParseCarvedFiles(carve);
    return c;
}

bool IsArchive(const CarvedFile& f) {
    const std::string ext = f.path.substr(f.path.rfind('.') + 1);
    return ext == "ZIP" || ext == "DOCX" || ext == "TAR";
}

struct MemberCase {
    const char* archive;
    unsigned threads;
};

class ArchiveMembers : public ::testing::TestWithParam<MemberCase> {};

}  // namespace

TEST_P(ArchiveMembers, EachArchiveOnceAndWhatItStoresListed) {
    const MemberCase& p = GetParam();
    const Carving& c = CarvedWith(p.threads);
    ASSERT_FALSE(c.samples.empty());
    ASSERT_EQ(c.laid.size(), 6u);
    // The fixture puts hundreds of members at sector starts: each is a hit of the scan.
    EXPECT_GT(c.archiveHits, 600u);
    const std::string original = ReadFileBytes(c.samples + "/" + p.archive);
    size_t copies = 0;
    for (const LaidSample& o : c.laid) {
        if (o.name != p.archive) continue;
        ++copies;
        std::vector<const CarvedFile*> inside;
        for (const CarvedFile& f : c.files) {
            const uint64_t at = f.startSector * 512;
            if (IsArchive(f) && at >= o.offset && at < o.offset + o.size) inside.push_back(&f);
        }
        ASSERT_EQ(inside.size(), 1u) << o.name << " at " << o.offset;
        EXPECT_EQ(inside[0]->startSector * 512, o.offset);
        const std::string carved = ReadFileBytes(inside[0]->path);
        if (o.name.ends_with(".tar")) {
            // To the end-of-archive blocks; tar pads its last record with zeros.
            ASSERT_LE(carved.size(), original.size());
            EXPECT_EQ(carved, original.substr(0, carved.size()));
            EXPECT_EQ(original.find_first_not_of('\0', carved.size()), std::string::npos);
        } else {
            EXPECT_EQ(carved, original) << o.name;
        }
        for (const Stored& s : c.stored) {
            if (s.archive != o.name) continue;
            bool found = false;
            for (const CarvedFile& f : c.files) {
                if (f.startSector * 512 != o.offset + s.offset) continue;
                found = true;
                EXPECT_EQ(ReadFileBytes(f.path), original.substr(s.offset, s.size)) << s.name << " in " << o.name;
            }
            EXPECT_TRUE(found) << s.name << " in " << o.name << " was not carved";
        }
    }
    EXPECT_EQ(copies, 2u);
}

INSTANTIATE_TEST_SUITE_P(
    Archives, ArchiveMembers,
    ::testing::Values(MemberCase{"many-files.tar", 1}, MemberCase{"piped.zip", 1}, MemberCase{"streamed.docx", 1},
                      MemberCase{"many-files.tar", 4}, MemberCase{"piped.zip", 4}, MemberCase{"streamed.docx", 4}),
    [](const ::testing::TestParamInfo<MemberCase>& info) {
        std::string name = info.param.archive;
        for (char& ch : name) {
            if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
        }
        return name + "_threads" + std::to_string(info.param.threads);
    });

// A tar whose first header is damaged gets no length there: its members are not members of it, and the second
// header starts the archive that the rest belong to.
TEST(ArchiveMembers, ATarWithADamagedFirstHeaderComesBackFromItsSecond) {
    const std::string dir = velta::test::FamilySamplesDir(kArchiveMembers);
    ASSERT_FALSE(dir.empty());
    std::string tar = ReadFileBytes(dir + "/samples/many-files.tar");
    ASSERT_GT(tar.size(), 2048u);
    tar[148] = 'x';  // the checksum field: no longer a header
    const std::string scratch = velta::test::ScratchDir("archive-members-damaged");
    ASSERT_EQ(RunShell("mkdir -p " + scratch + "/samples"), 0);
    velta::test::WriteFileBytes(scratch + "/samples/damaged.tar", tar);
    ASSERT_EQ(velta::test::LayCarvingImage(scratch + "/samples", scratch, "--copies 1"), 0);
    const std::vector<LaidSample> laid = velta::test::ReadLaidSamples(scratch + "/manifest.tsv");
    ASSERT_EQ(laid.size(), 1u);
    std::string carve;
    ASSERT_EQ(RunShell(velta::test::ProbePath() + " carve " + scratch + "/image.img " + scratch + "/out --types " +
                           std::to_string(kRawTypeTar) + " 2>/dev/null", &carve), 0);
    const std::vector<CarvedFile> files = velta::test::ParseCarvedFiles(carve);
    ASSERT_EQ(files.size(), 1u) << carve;
    // The first member's header and its one block of data come before the second header.
    EXPECT_EQ(files[0].startSector * 512, laid[0].offset + 1024);
    const std::string carved = ReadFileBytes(files[0].path);
    EXPECT_EQ(carved, tar.substr(1024, carved.size()));
    EXPECT_EQ(tar.find_first_not_of('\0', 1024 + carved.size()), std::string::npos);
}
