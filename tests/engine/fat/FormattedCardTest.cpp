// Camera cards formatted by mistake (FAT32 by mkfs.fat and mtools, exFAT by mkfs.exfat and exfat-fuse), deep
// scanned and recovered through velta-probe: every intact file comes back byte for byte with the name it kept, a
// long name whose link to its second cluster the format cleared gives its short name, and the carved files are
// listed and recovered by their paths under "Raw Files".
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/FixtureCache.h"
#include "support/TestSupport.h"

namespace fs = std::filesystem;
using namespace velta::test;

namespace {

struct CardFile {
    bool deleted = false;
    std::string path, sha256, name, parent;  // parent: "" where the folder's own entry went with the root
};

// What the probe recovered of the card's best candidate: each file by its path below the dated folder.
struct Recovered {
    std::string printed;
    std::map<std::string, std::string> shaByPath;
};

// One card of the fixture script, its manifest, and the probe run on its candidate ranked 1.
class CardTest : public ::testing::Test {
protected:
    void Load(const std::string& kind) {
        ASSERT_TRUE(ToolsInstalled({"mkfs.fat", "mcopy", "mkfs.exfat", "ffmpeg", "convert", "exiftool", "zip"}));
        m_kind = kind;
        std::string why;
        m_image = CachedFixture("make-formatted-card.sh", kind, "formatted-card-" + kind + ".img", why);
        if (m_image.empty()) GTEST_SKIP() << why;
        for (const std::vector<std::string>& f : ReadManifest(m_image + ".manifest")) {
            ASSERT_GE(f.size(), 5u);
            m_files.push_back({f[0] == "D", f[2], f[3], f[4], f.size() > 5 ? f[5] : ""});
        }
        ASSERT_GT(m_files.size(), 20u);
    }

    // The files that `recover` copies out (options pick some), by their paths below the dated folder.
    Recovered RecoverCandidate(const std::string& options = "") {
        Recovered r;
        const std::string out = ScratchDir(m_kind + "-out");
        RunShell("'" + ProbePath() + "' recover '" + m_image + "' '" + out + "' --candidate 1 " + options +
                     " 2>/dev/null",
                 &r.printed);
        for (const auto& e : fs::directory_iterator(out)) {
            if (e.is_directory()) r.shaByPath = Sha256Tree(e.path().string());
        }
        return r;
    }

    // The paths that `tree` lists, one a node.
    std::vector<std::string> TreePaths() {
        std::string listing;
        EXPECT_EQ(RunShell("'" + ProbePath() + "' tree '" + m_image + "' --candidate 1 2>/dev/null", &listing), 0);
        std::vector<std::string> paths;
        std::istringstream lines(listing);
        for (std::string line; std::getline(lines, line);) {
            const size_t tab = line.find('\t', line.find('\t') + 1);
            if (tab != std::string::npos) paths.push_back(line.substr(tab + 1));
        }
        return paths;
    }

    // Whether a recovered file outside "Raw Files" has the name, the bytes and (when given) the folder.
    static bool HasFile(const Recovered& r, const CardFile& f) {
        for (const auto& [path, sha] : r.shaByPath) {
            if (path.rfind("Raw Files/", 0) == 0 || sha != f.sha256) continue;
            const fs::path p(path);
            if (p.filename().string() != f.name) continue;
            if (!f.parent.empty() && p.parent_path().filename().string() != f.parent) continue;
            return true;
        }
        return false;
    }

    std::string m_kind, m_image;
    std::vector<CardFile> m_files;
};

class FormattedCard : public CardTest, public ::testing::WithParamInterface<const char*> {
protected:
    void SetUp() override { Load(GetParam()); }
};

class FormattedFat32Card : public CardTest {
protected:
    void SetUp() override { Load("fat32"); }
};

std::string Listed(const Recovered& r) {
    std::string out;
    for (const auto& [path, sha] : r.shaByPath) out += "  " + path + "\n";
    return out;
}

}  // namespace

// Live and deleted alike: the directory entries and the data survived the format.
TEST_P(FormattedCard, EveryIntactFileComesBackWithItsName) {
    const Recovered r = RecoverCandidate();
    ASSERT_FALSE(r.shaByPath.empty()) << r.printed;
    std::string missing;
    for (const CardFile& f : m_files) {
        if (!HasFile(r, f)) missing += "  " + f.path + " as " + (f.parent.empty() ? "" : f.parent + "/") + f.name + "\n";
    }
    EXPECT_TRUE(missing.empty()) << "not recovered byte for byte with its name:\n" << missing << "recovered:\n"
                                 << Listed(r);
}

// The table is gone, so the folder's second cluster is read as a fragment: its long-name pieces lack the one
// flagged last and the name is the short entry's, not the first 13 characters of the long name. Long names
// whose entries are whole keep their name.
TEST_F(FormattedFat32Card, LongNameSplitFromItsFolderKeepsItsShortName) {
    const std::vector<std::string> paths = TreePaths();
    std::set<std::string> names;
    for (std::string p : paths) {
        if (!p.empty() && p.back() == '/') p.pop_back();  // a folder
        names.insert(fs::path(p).filename().string());
    }
    EXPECT_EQ(names.count("DEB-GO~1.ZIP"), 1u);
    EXPECT_EQ(names.count("deb-go119-dd."), 0u);
    for (const char* whole : {"letzte Notiz.txt", "mit Tag.mp3", "clip isom.mp4", "README.TXT", "IMG_0001.JPG",
                              "100CANON", "Kamera", "Sommer 2021", "ビデオ"})
        EXPECT_EQ(names.count(whole), 1u) << whole;

    const auto archive = std::find_if(m_files.begin(), m_files.end(),
                                      [](const CardFile& f) { return f.path == "Archive/deb-go119-dd.zip"; });
    ASSERT_NE(archive, m_files.end()) << "the card's manifest has no Archive/deb-go119-dd.zip";
    const Recovered r = RecoverCandidate("--path '*/DEB-GO~1.ZIP'");
    EXPECT_TRUE(HasFile(r, *archive)) << Listed(r);
}

// The carved files are listed under "Raw Files" with their type folders, and a path from that listing picks the
// one file to recover.
TEST_P(FormattedCard, CarvedFileIsListedAndRecoveredByItsPath) {
    std::string carved;
    for (const std::string& p : TreePaths()) {
        if (std::regex_match(p, std::regex("Raw Files/[^/]+/FILE[0-9]{3}\\.JPG"))) {
            carved = p;
            break;
        }
    }
    ASSERT_FALSE(carved.empty()) << "no carved JPEG listed under Raw Files";
    const Recovered r = RecoverCandidate("--path '" + carved + "'");
    EXPECT_NE(r.printed.find("1 File are to be recovered, recovered 1"), std::string::npos) << r.printed;
    ASSERT_EQ(r.shaByPath.size(), 1u) << Listed(r);
    EXPECT_EQ(r.shaByPath.begin()->first, carved);
    std::set<std::string> shas;
    for (const CardFile& f : m_files) shas.insert(f.sha256);
    EXPECT_EQ(shas.count(r.shaByPath.begin()->second), 1u) << "the carved picture is none of the card's";
}

INSTANTIATE_TEST_SUITE_P(Cards, FormattedCard, ::testing::Values("fat32", "exfat"),
                         [](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param); });
