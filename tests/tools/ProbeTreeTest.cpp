// velta-probe tree on ntfs-3g volumes: the tree against ntfsls and the fixture's manifest, and damaged copies.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <sstream>

#include "support/FixtureCache.h"
#include "support/TestSupport.h"
#include "support/ParamName.h"

using velta::test::ProbePath;
using velta::test::RunShell;

namespace {

// Runs the probe's tree command through the shell and compares its tab-separated output with other
// accounts of the same volume. ParseTree maps paths to state and size, while ListByRecord groups
// ntfsls's names by record number, so that hard links can be told from separate files. The
// ProbeTree fixture supplies one cached image per cluster size; the damage test patches scratch
// copies and leaves that image alone. The last tests run the command on a partition inside a disk
// image, on a compressed image and on a blank file.
struct Node {
    std::string state;
    int64_t size;
    bool operator==(const Node&) const = default;
};

// The first two tabs split a line, so "D\t300\tphoto.jpg" becomes nodes["photo.jpg"] = {"D", 300}
// and a further tab stays in the path. Lines with fewer tabs are skipped, and a path printed twice
// keeps its last line.
std::map<std::string, Node> ParseTree(const std::string& text) {
    std::map<std::string, Node> nodes;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        const size_t a = line.find('\t'), b = line.find('\t', a + 1);
        if (a == std::string::npos || b == std::string::npos) continue;
        nodes[line.substr(b + 1)] = Node{line.substr(0, a), std::stoll(line.substr(a + 1, b - a - 1))};
    }
    return nodes;
}

struct Listed {
    std::string path;  // folders end in '/'
    int64_t size;
};

// Every name ntfsls lists, by record number.
std::map<int64_t, std::vector<Listed>> ListByRecord(const std::string& image) {
    std::string out;
    RunShell("ntfsls -R -a -l -i -F '" + image + "' 2>/dev/null", &out);
    std::map<int64_t, std::vector<Listed>> records;
    std::istringstream in(out);
    std::string line, dir;
    // Captures the record number, the size and the name; the four columns between are matched but
    // dropped. The name takes the rest of the line, so its spaces survive.
    const std::regex entry(R"(^\s*(\d+)\s+(\d+)\s+\S+ \S+ \S+ \S+ (.+)$)");
    std::smatch m;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == ':') {
            // Strips the leading slash and the colon: "/docs/:" becomes "docs/", ready to be put
            // before a name.
            dir = line == "/:" ? "" : line.substr(1, line.size() - 2);
        } else if (std::regex_match(line, m, entry)) {
            std::string name = m[3];
            // A folder's entries for itself and its parent would look like extra hard links of
            // those records.
            if (name == "./" || name == "../") continue;
            records[std::stoll(m[1])].push_back({dir + name, std::stoll(m[2])});
        }
    }
    return records;
}

class ProbeTree : public ::testing::TestWithParam<int> {
protected:
    // A missing ntfsls fails the test, but an image that cannot be had skips it with the reason.
    void SetUp() override {
        ASSERT_TRUE(velta::test::ToolsInstalled({"ntfsls"}));
        std::string why;
        const std::string cluster = std::to_string(GetParam());
        m_image = velta::test::CachedFixture("make-ntfs-volume.sh", cluster, "ntfs-" + cluster + ".img", why);
        if (m_image.empty()) GTEST_SKIP() << why;
    }
    std::map<std::string, Node> Tree(const std::string& image, const std::string& flags = "") {
        std::string out;
        // EXPECT and not ASSERT, which cannot be used in a function that returns a value; after a
        // failed run, whatever was printed is still parsed.
        EXPECT_EQ(RunShell(ProbePath() + " tree '" + image + "' " + flags, &out), 0);
        return ParseTree(out);
    }
    std::string m_image;
};

}  // namespace

TEST_P(ProbeTree, HoldsWhatNtfslsListsAndTheDeletedFiles) {
    const std::map<std::string, Node> tree = Tree(m_image);
    size_t kept = 0;
    for (const auto& [number, names] : ListByRecord(m_image)) {
        if (number < 64) continue;  // NTFS's own records
        const Listed& first = names.front();
        // Searching from the last character but one passes over a folder's closing slash: "a/b/"
        // gives "b/". At the root no slash is found, and npos + 1 is 0, so the whole path is the
        // leaf.
        const std::string leaf = first.path.substr(first.path.rfind('/', first.path.size() - 2) + 1);
        const bool folder = first.path.back() == '/';
        // What the deleted-file mode leaves out: empty files, names of NTFS metadata, transaction folders.
        if ((!folder && first.size == 0) || leaf.rfind("$Bitmap", 0) == 0 || leaf.rfind("$Txf", 0) == 0) {
            for (const Listed& l : names) EXPECT_EQ(tree.count(l.path), 0u) << l.path;
            continue;
        }
        ++kept;
        // A record with several names (hard links) is one node, under one of them.
        int found = 0;
        for (const Listed& l : names) {
            const auto it = tree.find(l.path);
            if (it == tree.end()) continue;
            ++found;
            EXPECT_EQ(it->second.state, "-") << l.path;
            if (!folder) {
                EXPECT_EQ(it->second.size, l.size) << l.path;
            }
        }
        EXPECT_EQ(found, 1) << first.path;
    }
    size_t deleted = 0;
    for (const std::vector<std::string>& row : velta::test::ReadManifest(m_image + ".manifest")) {
        ASSERT_EQ(row.size(), 4u);  // state, size, path, sha256
        const std::string& state = row[0];
        const int64_t size = std::stoll(row[1]);
        const std::string& path = row[2];
        if (state != "D") continue;
        const auto it = tree.find(path);
        if (path == "x.jpg") {  // random bytes under a picture's name: its header check fails
            EXPECT_EQ(it, tree.end());
            continue;
        }
        ++deleted;
        ASSERT_NE(it, tree.end()) << path;
        EXPECT_EQ(it->second.state, "D") << path;
        EXPECT_EQ(it->second.size, size) << path;
    }
    EXPECT_EQ(deleted, 2u);
    // The loops prove that the expected nodes are there, this that no others are. kept counts
    // records and not names, so a file with many hard links adds one.
    EXPECT_EQ(tree.size(), kept + deleted);

    const std::map<std::string, Node> shown = Tree(m_image, "--deleted");
    EXPECT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown.count("photo.jpg"), 1u);
    EXPECT_EQ(shown.count("f.bin"), 1u);
}

TEST_P(ProbeTree, DamagedVolumesEndCleanly) {
    const std::string dir = velta::test::ScratchDir("damage");
    const std::string copy = dir + "/v.img";
    auto fresh = [&] {
        // copy_file throws if the target exists, so the previous damaged copy has to go first.
        std::filesystem::remove(copy);
        std::filesystem::copy_file(m_image, copy);
    };
    // Runs a Python snippet against the copy after a prelude that finds the MFT: its cluster
    // number at byte 48 times the cluster size. rec and put read and write the 1024-byte record n,
    // counted from there. With 4096-byte clusters and the table at cluster 4, record 69 lies at
    // 16384 + 70656 = 87040.
    auto patch = [&](const std::string& python) {
        ASSERT_EQ(RunShell("python3 - '" + copy + "' <<'PY'\nimport struct, sys\nf = open(sys.argv[1], 'r+b')\n"
                           "boot = f.read(512)\nspc = boot[13]\nmft = struct.unpack_from('<q', boot, 48)[0] * spc * 512\n"
                           "def rec(n):\n    f.seek(mft + 1024 * n)\n    return bytearray(f.read(1024))\n"
                           "def put(n, r):\n    f.seek(mft + 1024 * n)\n    f.write(r)\n" + python + "\nPY"),
                  0);
    };
    const std::map<std::string, Node> good = Tree(m_image);

    fresh();
    patch("f.seek(0)\nf.write(bytes(512))");
    std::string out;
    EXPECT_NE(RunShell(ProbePath() + " tree '" + copy + "' 2>&1", &out), 0);
    EXPECT_NE(out.find("no NTFS boot sector"), std::string::npos) << out;

    fresh();
    patch("import random\nrandom.seed(7)\nput(0, bytes(random.getrandbits(8) for _ in range(1024)))");
    EXPECT_EQ(Tree(copy), good);  // the mirror's copy of record 0 describes the same table

    fresh();
    // Read as a signed byte, 0xE0 is -32, and a negative value stands for a size of 2 to the power
    // of its magnitude.
    patch("f.seek(64)\nf.write(bytes([0xE0]))");  // a record-size byte that gives 2^32-byte records
    EXPECT_NE(RunShell(ProbePath() + " tree '" + copy + "' 2>&1", &out), 0);
    EXPECT_NE(out.find("record size"), std::string::npos) << out;

    // A torn second sector in docs/readme.txt's record: still read, without the fix-up.
    fresh();
    // Bytes 1022 and 1023 end the second sector and must match the record's update sequence
    // number; flipping one breaks that match.
    patch("r = rec(69)\nr[1022] ^= 0xFF\nput(69, r)");
    EXPECT_EQ(Tree(copy).count("docs/readme.txt"), 1u);

    // big.bin's name now points at record 3: nothing above it is a folder, so it ends under LostFiles1.
    fresh();
    // Steps from the first attribute, whose offset is at byte 20, by each attribute's length until
    // type 0x30, the file name. Its value starts 24 bytes in with the parent reference; the six
    // bytes written replace the record number and leave the sequence number after it.
    patch("r = rec(134)\noff = struct.unpack_from('<H', r, 20)[0]\n"
          "while struct.unpack_from('<I', r, off)[0] != 0x30: off += struct.unpack_from('<I', r, off + 4)[0]\n"
          "struct.pack_into('<IH', r, off + 24, 3, 0)\nusa = struct.unpack_from('<H', r, 4)[0]\n"
          "put(134, r)");
    std::map<std::string, Node> lost = Tree(copy);
    EXPECT_EQ(lost.count("big.bin"), 0u);
    ASSERT_EQ(lost.count("LostFiles1/big.bin"), 1u);
    EXPECT_EQ(lost["LostFiles1/"].state, "T");

    // The hard-linked file's attribute list names its own record in every entry: it is read once, no hang.
    fresh();
    // Type 0x20 is the attribute list, which may lie in the record or in clusters of its own. In
    // the second case the first run's header byte gives the field widths: 0x21 means one length
    // byte, then two bytes of cluster number. The loop then puts 136 into the record reference at
    // offset 16 of each entry, and a zero entry length ends it.
    patch("r = rec(136)\noff = struct.unpack_from('<H', r, 20)[0]\n"
          "while struct.unpack_from('<I', r, off)[0] != 0x20: off += struct.unpack_from('<I', r, off + 4)[0]\n"
          "if r[off + 8]:\n"
          "    mp = off + struct.unpack_from('<H', r, off + 32)[0]\n    h = r[mp]\n    l, o = h & 15, h >> 4\n"
          "    lcn = int.from_bytes(r[mp + 1 + l:mp + 1 + l + o], 'little', signed=True)\n"
          "    size = struct.unpack_from('<Q', r, off + 56)[0]\n    at = lcn * spc * 512\n"
          "    f.seek(at)\n    value = bytearray(f.read(size))\nelse:\n"
          "    at = None\n    vo = off + struct.unpack_from('<H', r, off + 20)[0]\n"
          "    value = r[vo:vo + struct.unpack_from('<I', r, off + 16)[0]]\n"
          "pos = 0\nwhile pos + 24 <= len(value) and struct.unpack_from('<I', value, pos)[0] != 0:\n"
          "    struct.pack_into('<IH', value, pos + 16, 136, 0)\n    pos += struct.unpack_from('<H', value, pos + 4)[0] or len(value)\n"
          "if at is None:\n    r[vo:vo + len(value)] = value\n    put(136, r)\nelse:\n    f.seek(at)\n    f.write(value)\n");
    std::map<std::string, Node> selfList = Tree(copy);
    // One record under one of its 41 names; which name is kept depends on the order ntfs-3g wrote them in.
    size_t linkedFiles = 0;
    for (const auto& [path, node] : selfList) linkedFiles += path.rfind("links/", 0) == 0 && path != "links/";
    EXPECT_EQ(linkedFiles, 1u);
    // The sizes are compared and not the maps, as the linked file may now be under another of its
    // names.
    EXPECT_EQ(selfList.size(), good.size());
}

// At 512 bytes a 1024-byte record spans two clusters; at 65536 one cluster holds 64 records.
INSTANTIATE_TEST_SUITE_P(Clusters, ProbeTree, ::testing::Values(512, 4096, 65536),
                         velta::test::ParamName());

TEST(ProbeTreeWindow, PartitionOfADiskImage) {
    std::string why;
    const std::string image = velta::test::CachedFixture("make-ntfs-volume.sh", "4096", "ntfs-4096.img", why);
    if (image.empty()) GTEST_SKIP() << why;
    ASSERT_TRUE(velta::test::ToolsInstalled({"sfdisk"}));
    const std::string dir = velta::test::ScratchDir("window");
    const std::string disk = dir + "/disk.img";
    // The table is written first, and dd then starts at sector 2048, 1 MiB in, so it leaves the
    // table alone. notrunc keeps the disk at its 80 MiB.
    ASSERT_EQ(RunShell("truncate -s 80M '" + disk + "' && echo 'start=2048, type=7' | sfdisk -q '" + disk +
                       "' && dd if='" + image + "' of='" + disk + "' bs=512 seek=2048 conv=notrunc status=none"),
              0);
    std::string plain, windowed, whole;
    ASSERT_EQ(RunShell(ProbePath() + " tree '" + image + "'", &plain), 0);
    ASSERT_EQ(RunShell("VELTA_DISK_IMAGES='" + disk + "' " + ProbePath() + " tree disk:0@2048", &windowed), 0);
    // The raw text is compared, so the order of the lines has to match as well.
    EXPECT_EQ(windowed, plain);
    EXPECT_NE(RunShell("VELTA_DISK_IMAGES='" + disk + "' " + ProbePath() + " tree disk:0 2>&1", &whole), 0);
    EXPECT_NE(whole.find("no NTFS boot sector"), std::string::npos) << whole;
}

TEST(ProbeTreeImage, CompressedDiskImageGivesTheSameTree) {
    std::string why;
    const std::string image = velta::test::CachedFixture("make-ntfs-volume.sh", "4096", "ntfs-4096.img", why);
    if (image.empty()) GTEST_SKIP() << why;
    const std::string edi = velta::test::ScratchDir("edi") + "/vol.edi";
    ASSERT_EQ(RunShell(ProbePath() + " image-create '" + image + "' '" + edi + "' --method zlib --level 5 --slice-sectors 4096 >/dev/null"), 0);
    std::string plain, fromImage;
    ASSERT_EQ(RunShell(ProbePath() + " tree '" + image + "'", &plain), 0);
    ASSERT_EQ(RunShell(ProbePath() + " tree '" + edi + "'", &fromImage), 0);
    // Two empty outputs would also be equal.
    EXPECT_FALSE(plain.empty());
    EXPECT_EQ(fromImage, plain);
}

// A candidate is named by its rank from 1; one the deep scan did not find is an error, not an empty tree.
TEST(ProbeTreeCandidate, RanksAreCheckedAndAMissingCandidateIsAnError) {
    const std::string dir = velta::test::ScratchDir("candidate");
    const std::string blank = dir + "/blank.img";
    ASSERT_EQ(RunShell("truncate -s 2M '" + blank + "'"), 0);
    struct Case {
        std::string arguments;
        int exitCode;
        std::string says;
    };
    // Exit code 2 goes with arguments that are refused, 1 with a well-formed rank that the scan of
    // a blank file cannot meet.
    const Case cases[] = {
        {"tree '" + blank + "' --candidate 0", 2, "the candidate"},
        {"tree '" + blank + "' --candidate", 2, "usage"},
        {"tree '" + blank + "' --candidate x", 2, "the candidate"},
        {"recover '" + blank + "' '" + dir + "/out' --candidate 0", 2, "usage"},
        {"tree '" + blank + "' --candidate 1", 1, "no candidate 1 (the deep scan found 0)"},
        {"recover '" + blank + "' '" + dir + "/out' --candidate 3", 1, "no candidate 3"},
    };
    for (const Case& c : cases) {
        std::string out;
        EXPECT_EQ(RunShell(ProbePath() + " " + c.arguments + " 2>&1", &out), c.exitCode) << c.arguments << "\n" << out;
        EXPECT_NE(out.find(c.says), std::string::npos) << c.arguments << "\n" << out;
    }
}
