// The Ext2/Ext3 tree of mke2fs -d images against fls and the fixture's manifest, and what it recovers; a ".."
// cycle, and a cancel in the walk or the linking.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <memory>

#include "Ext2Fixtures.h"
#include "engine/ext2/CExt2FileSystem.h"
#include "engine/ext2/CExt2Inode.h"
#include "engine/ext2/Ext2DirectoryTree.h"
#include "engine/model/CExt2FileProperties.h"
#include "engine/model/CFileNode.h"
#include "engine/model/EngineCallbacks.h"
#include "engine/model/IDataRunList.h"
#include "support/ByteBuilders.h"
#include "support/MemoryDevice.h"
#include "support/ParamName.h"
#include "support/TestSupport.h"

using ext2test::Found;

namespace {

// Makes Ext2, Ext3 and Ext4 images with mke2fs and checks either the tree that RunExt2TreeBuilder
// returns or what the probe program prints and writes out. The parameterised tests take one Layout
// per run, which selects a fixture image whose manifest gives the path, inode, state, size and
// hash of its files. Contents are compared by hash, so a wrong or missing block shows up. The
// other tests make images of their own for extents, special files, folders that name each other as
// parent, and a callback that cancels the build.
struct Layout {
    const char* name;
    const char* kind;
    uint32_t blockBytes;
    uint32_t inodeBytes;
};

class Ext2Volumes : public ::testing::TestWithParam<Layout> {
protected:
    // The zone is set for the whole process, and the tools started from it inherit it, so the
    // modification time checked below does not depend on the machine's own zone. tzset makes the C
    // library take up the new value.
    static void SetUpTestSuite() {
        setenv("TZ", "UTC", 1);
        tzset();
    }
};

// The file's bytes through its run list, as the writer would read them.
std::string ReadThroughRuns(MemoryDevice& device, CFileNode* root, const CExt2FileProperties& props) {
    int64_t cluster0 = 0;
    uint32_t spc = 0;
    root->GetGeometry(&cluster0, &spc);
    std::unique_ptr<IDataRunList> runs(props.CreateDataRunList());
    std::string bytes;
    // A file may have no run list, as sparse.bin below; it then yields no bytes.
    if (!runs) return bytes;
    for (DataRun* r = runs->GetFirstRun(); r != nullptr; r = runs->GetNextRun()) {
        // Runs count in clusters and the device in sectors. With 1024-byte blocks spc is 2, so a
        // run of 3 clusters from cluster 100 is read as 6 sectors from sector cluster0 + 200, or
        // 3072 bytes.
        std::string chunk(static_cast<size_t>(r->count * spc * 512), '\0');
        EXPECT_TRUE(device.ReadSectors(chunk.data(), static_cast<uint64_t>(cluster0 + r->start * spc),
                                       static_cast<uint64_t>(r->count * spc)));
        bytes += chunk;
    }
    // The last cluster is read whole, so the tail is cut: a 2500-byte file in 1024-byte blocks
    // reads as 3072 bytes. The minimum keeps a run list that is too short from being padded with
    // zeros up to the file size.
    bytes.resize(std::min<size_t>(bytes.size(), static_cast<size_t>(props.GetFileSize())));
    return bytes;
}

TEST_P(Ext2Volumes, TreeHoldsWhatFlsListsAndRecoversDeletedFiles) {
    const Layout& layout = GetParam();
    ASSERT_TRUE(velta::test::ToolsInstalled({"mke2fs", "debugfs", "fls"}));
    const ext2test::Image image = ext2test::Fixture(layout.kind, layout.blockBytes, layout.inodeBytes);
    ASSERT_FALSE(image.path.empty()) << image.why;
    MemoryDevice device(ext2test::ReadImage(image.path));
    Ext2TreeBuildRequest request;
    FileTreeHandle<CFileSystemNode> root(RunExt2TreeBuilder(&device, nullptr, &request));
    ASSERT_NE(root, nullptr) << request.openFailure;

    const bool ext3 = std::string(layout.kind) == "ext3";
    EXPECT_STREQ(root->GetProperties()->GetName(), ext3 ? "Ext3(my_vol_)" : "Ext2(my_vol_)");
    EXPECT_EQ(root->GetFileSystemType(), ext3 ? kFsExt3 : kFsExt2);
    // Started at -1 so that the 0 expected below must come from GetGeometry. Clusters count from
    // the first sector of the image, and a cluster is one block: 2, 4 or 8 sectors for the block
    // sizes used here.
    int64_t cluster0 = -1;
    uint32_t spc = 0;
    root->GetGeometry(&cluster0, &spc);
    EXPECT_EQ(cluster0, 0);
    EXPECT_EQ(spc, layout.blockBytes / 512);

    const auto paths = ext2test::TreePaths(root.get());
    std::map<uint32_t, std::string> inodes;
    // Turned round to look up by inode number, the one key that fls and the tree share even for
    // files whose name is gone.
    for (const auto& [path, found] : paths) inodes[found.props->GetInodeNumber()] = path;
    const auto fls = ext2test::FlsInodes(image.path);
    // fls may give several names for one inode, from hard links or removed entries, while the tree
    // holds one path for it. One live name that matches is enough; with none, the tree's path must
    // start with "Inode_".
    for (const auto& [inode, names] : fls) {
        ASSERT_EQ(inodes.count(inode), 1u) << "fls lists " << inode << " " << names.front().path;
        // A live name is the tree's path (one of them for a hard link); a removed one leaves the inode by number.
        bool named = false;
        for (const ext2test::FlsName& n : names) named |= !n.deleted && n.path == inodes.at(inode);
        if (!named) {
            EXPECT_EQ(inodes.at(inode).rfind("Inode_", 0), 0u) << inodes.at(inode);
        }
    }
    // The loop above finds inodes the tree lacks; this one finds those it has in excess.
    for (const auto& [inode, path] : inodes) EXPECT_EQ(fls.count(inode), 1u) << "only the tree has " << path;
    // An entry with this 46-character name takes 56 bytes (8 of header, then rounded up to a
    // multiple of 4), so 159 like it overflow two blocks even at 4096 bytes. The folder must
    // therefore be read beyond its first block.
    EXPECT_EQ(paths.count("many/a-rather-long-file-name-to-fill-blocks-159.txt"), 1u);
    size_t many = 0;
    // rfind with position 0 tests for a prefix, and the bool adds 0 or 1. The slash keeps the
    // folder "many" itself out of the count.
    for (const auto& [path, found] : paths) many += path.rfind("many/", 0) == 0;
    EXPECT_EQ(many, 159u);

    for (const ext2test::ManifestRow& row : ext2test::Manifest(image)) {
        char inodeName[32];
        // The number is in lower-case hex without padding: inode 26 becomes "Inode_1a".
        std::snprintf(inodeName, sizeof inodeName, "Inode_%x", row.inode);
        // A removed entry leaves its inode under the root by number; a killed one keeps its name.
        const std::string path = row.state == "rm" ? inodeName : row.path;
        if (row.path == "a.txt") continue;  // its second name, sub/hard.txt, is the one folder that takes it
        auto it = paths.find(path);
        ASSERT_NE(it, paths.end()) << path;
        const CExt2FileProperties& p = *it->second.props;
        EXPECT_EQ(static_cast<uint64_t>(p.GetFileSize()), row.size) << path;
        EXPECT_EQ(p.GetStateFlags(), row.state == "live" ? 0 : kStateDeleted) << path;
        // The sparse file is in the tree with its size, but it has an attribute in place of a run
        // list. The loop moves on before the hash, since ReadThroughRuns would return nothing for
        // it.
        if (row.path == "sparse.bin") {
            EXPECT_EQ(p.GetAttributes(), kAttrSparse);
            EXPECT_EQ(p.CreateDataRunList(), nullptr);
            continue;
        }
        EXPECT_EQ(velta::test::Sha256Bytes(ReadThroughRuns(device, root.get(), p)), row.sha256) << path;
    }
    // The inode of a.txt is already in the tree as sub/hard.txt, and a file with two names must
    // not appear twice.
    EXPECT_EQ(paths.count("a.txt"), 0u);

    FILETIME mtime = 0;
    paths.at("sub/small.txt").props->GetModificationTime(&mtime);
    const int64_t touched = 1614834368;  // 2021-03-04 05:06:08 UTC, as the script touches every file
    // A FILETIME counts 100-ns ticks from 1601, so the 11644473600 seconds up to 1970 are added
    // before scaling: 13259307968 seconds in all.
    EXPECT_EQ(mtime, static_cast<FILETIME>(touched + 11644473600) * 10000000);
}

TEST_P(Ext2Volumes, ProbeRecoversDeletedFilesByteExact) {
    const Layout& layout = GetParam();
    const ext2test::Image image = ext2test::Fixture(layout.kind, layout.blockBytes, layout.inodeBytes);
    ASSERT_FALSE(image.path.empty()) << image.why;
    // The layout's name is part of the folder, so output of one layout cannot be counted for
    // another; names in the list of layouts must therefore differ.
    const std::string out = velta::test::ScratchDir(std::string("ext2-recover-") + layout.name);
    std::string said;
    ASSERT_EQ(velta::test::RunShell("'" + velta::test::ProbePath() + "' recover '" + image.path + "' '" + out +
                                        "' --deleted 2>/dev/null",
                                    &said),
              0)
        << said;
    std::map<std::string, std::string> recovered;
    // Drops the first folder of each output path, so "x/sub/f" becomes "sub/f" and compares with
    // the manifest. In a path without a slash, npos + 1 wraps to 0 and the whole path is kept.
    for (const auto& [path, sha] : velta::test::Sha256Tree(out)) recovered[path.substr(path.find('/') + 1)] = sha;
    std::map<std::string, std::string> expected;
    for (const ext2test::ManifestRow& row : ext2test::Manifest(image)) {
        char inodeName[32];
        std::snprintf(inodeName, sizeof inodeName, "Inode_%x", row.inode);
        // Only removed and killed rows are expected, and the maps are compared whole, so a live
        // file written despite --deleted fails the test just as a missing one does.
        if (row.state == "rm") expected[inodeName] = row.sha256;
        if (row.state == "kill") expected[row.path] = row.sha256;
    }
    EXPECT_EQ(recovered, expected);
}

// Block size changes the sectors per cluster, and inode size the distance between inodes in the
// table, so both are varied for each kind.
INSTANTIATE_TEST_SUITE_P(Ext2, Ext2Volumes,
                         ::testing::Values(Layout{"ext2_1k_128", "ext2", 1024, 128},
                                           Layout{"ext3_1k_128", "ext3", 1024, 128},
                                           Layout{"ext3_1k_256", "ext3", 1024, 256},
                                           Layout{"ext2_2k_256", "ext2", 2048, 256},
                                           Layout{"ext3_2k_128", "ext3", 2048, 128},
                                           Layout{"ext2_4k_128", "ext2", 4096, 128},
                                           Layout{"ext2_4k_256", "ext2", 4096, 256},
                                           Layout{"ext3_4k_256", "ext3", 4096, 256}),
                         velta::test::ParamName());

}  // namespace

namespace {

TEST(Ext2Probe, Ext4FilesMappedByExtentsAreLeftOutAndSaidSo) {
    const std::string dir = velta::test::ScratchDir("ext2-ext4");
    struct Case {
        const char* name;
        const char* options;
        const char* said;
    };
    // One group: the 32-byte view of the 64-bit descriptor holds; many groups with flex_bg do not open.
    for (const Case& c : {Case{"one_group", "-t ext4 -b 4096", "inodes left out: their data is mapped by extents"},
                          Case{"flex_bg", "-t ext4 -b 1024 -g 1024", "no Ext2 tree: no acceptable group-descriptor table"}}) {
        const std::string img = dir + "/" + c.name;
        // 16 MiB in 4096-byte blocks is 4096 blocks, which fit in one group; with 1024-byte blocks
        // and 1024 blocks to a group the same size needs 16 groups.
        ASSERT_EQ(velta::test::RunShell("mkdir -p '" + dir + "/src' && echo data > '" + dir + "/src/f.txt' && truncate -s 16M '" +
                                        img + "' && mke2fs -q -F " + c.options + " -d '" + dir + "/src' '" + img +
                                        "' >/dev/null 2>&1"),
                  0);
        std::string out;
        // The order of the redirections matters: stderr goes to the captured pipe before stdout is
        // discarded, so only the messages are read here. The second call does the reverse and
        // reads only the listing.
        velta::test::RunShell("'" + velta::test::ProbePath() + "' tree '" + img + "' 2>&1 >/dev/null", &out);
        EXPECT_NE(out.find("the volume uses extents"), std::string::npos) << c.name << ": " << out;
        EXPECT_NE(out.find(c.said), std::string::npos) << c.name << ": " << out;
        velta::test::RunShell("'" + velta::test::ProbePath() + "' tree '" + img + "' 2>/dev/null", &out);
        EXPECT_EQ(out.find("f.txt"), std::string::npos) << c.name << ": " << out;
    }
}

// Symbolic links (a fast one, whose target lies where block pointers would, and one with a block), a FIFO, a socket
// and, as root, a character device: each is left out, and every regular file recovers with no failure counted.
TEST(Ext2Probe, LinksDevicesFifosAndSocketsAreLeftOutAndEveryFileRecovers) {
    const std::string dir = velta::test::ScratchDir("ext2-special");
    const std::string src = dir + "/src";
    const std::string img = dir + "/links.img";
    // An inode has room for 60 bytes of link target in place of its block pointers, so 120
    // characters force a block, while "a.txt" fits inside.
    const std::string longTarget(120, 'x');
    // The socket is bound by a relative name from within the folder because a Unix socket path is
    // limited to about 108 bytes, which a long scratch path could exceed. mknod runs only for
    // root, since other users may not make devices.
    ASSERT_EQ(velta::test::RunShell(
                  "rm -rf '" + src + "' && mkdir -p '" + src + "/sub' && echo first > '" + src + "/a.txt' && " +
                  "head -c 3000 /dev/urandom > '" + src + "/sub/b.bin' && ln -s a.txt '" + src + "/fast-link' && " +
                  "ln -s " + longTarget + " '" + src + "/sub/slow-link' && mkfifo '" + src + "/fifo' && " +
                  "(cd '" + src + "' && python3 -c 'import socket,sys; socket.socket(socket.AF_UNIX).bind(sys.argv[1])' sock) && " +
                  "{ [ \"$(id -u)\" != 0 ] || mknod '" + src + "/null' c 1 3; } && truncate -s 4M '" + img + "' && " +
                  "mke2fs -q -F -t ext2 -b 1024 -d '" + src + "' '" + img + "' >/dev/null 2>&1"),
              0);
    std::string listed;
    // Makes sure that the link and the socket really are in the image; otherwise their absence
    // from the output would prove nothing.
    ASSERT_EQ(velta::test::RunShell("debugfs -R 'ls -l /' '" + img + "' 2>/dev/null", &listed), 0);
    ASSERT_NE(listed.find("fast-link"), std::string::npos) << listed;
    ASSERT_NE(listed.find("sock"), std::string::npos) << "mke2fs -d copied the socket: " << listed;

    const std::string out = dir + "/out";
    std::string said;
    // Output of an earlier run is deleted first, since files left there would be hashed along with
    // the new ones.
    ASSERT_EQ(velta::test::RunShell("rm -rf '" + out + "' && '" + velta::test::ProbePath() + "' recover '" + img + "' '" +
                                        out + "' 2>/dev/null",
                                    &said),
              0)
        << said;
    EXPECT_NE(said.find("2 File are to be recovered, recovered 2"), std::string::npos) << said;
    std::map<std::string, std::string> recovered;
    for (const auto& [path, sha] : velta::test::Sha256Tree(out)) recovered[path.substr(path.find('/') + 1)] = sha;
    const std::map<std::string, std::string> expected = {{"a.txt", velta::test::Sha256File(src + "/a.txt")},
                                                         {"sub/b.bin", velta::test::Sha256File(src + "/sub/b.bin")}};
    EXPECT_EQ(recovered, expected);
}

}  // namespace

namespace {

using ext2fmt::kPrimarySuperBlockSector;
using ext2test::Mke2fs;
using velta::test::PutLe32;

TEST(Ext2DirectoryTree, DotDotCycleLandsUnderTheRoot) {
    const std::string dir = velta::test::ScratchDir("ext2-cycle");
    ASSERT_EQ(velta::test::RunShell("mkdir -p '" + dir + "/src/one' '" + dir + "/src/two' && echo x > '" + dir +
                                    "/src/two/f' && truncate -s 8M '" + dir + "/img' && mke2fs -q -F -t ext2 -b 1024 -I 128 -d '" +
                                    dir + "/src' '" + dir + "/img' >/dev/null 2>&1"),
              0);
    std::vector<uint8_t> bytes = ext2test::ReadImage(dir + "/img");
    MemoryDevice original(bytes);
    // Used only to find where the two folders lie, before their entries are changed; the tree is
    // built later from a second device.
    const CExt2FileSystem fs(&original, kPrimarySuperBlockSector);
    uint32_t numbers[2] = {};
    size_t blocks[2] = {};
    for (int i = 0; i < 2; ++i) {
        std::string out;
        velta::test::RunShell("debugfs -R 'stat /" + std::string(i == 0 ? "one" : "two") + "' '" + dir +
                                  "/img' 2>/dev/null | sed -n 's/^Inode: \\([0-9]*\\).*/\\1/p'",
                              &out);
        numbers[i] = static_cast<uint32_t>(std::stoul(out));
        CExt2Inode inode(&fs);
        inode.Load(numbers[i]);
        // Turns the folder's first block into a byte offset in the image: block 40 starts at byte
        // 40960. The factor must match the -b 1024 given to mke2fs.
        blocks[i] = static_cast<size_t>(inode.BlockPointer(0)) * 1024;
    }
    // Each ".." (the inode field of the entry at byte 12) names the other folder.
    PutLe32(bytes, blocks[0] + 12, numbers[1]);
    // The "." entry fills the first 12 bytes, 8 of header and its name padded to 4, so the ".."
    // entry starts with its inode number at byte 12.
    PutLe32(bytes, blocks[1] + 12, numbers[0]);
    MemoryDevice device(bytes);
    Ext2TreeBuildRequest request;
    FileTreeHandle<CFileSystemNode> root(RunExt2TreeBuilder(&device, nullptr, &request));
    ASSERT_NE(root, nullptr);
    const auto paths = ext2test::TreePaths(root.get());
    // The folder processed first takes the other as its child; the link back is refused, so the first lands under
    // the root with its name and the other below it (named by inode: the first has no entry for it).
    const bool oneFirst = paths.count("one") == 1;
    // Exactly one of the two may be at the top; both or neither would mean that the cycle was not
    // broken in one place.
    ASSERT_NE(oneFirst, paths.count("two") == 1);
    const CFileNode* top = paths.at(oneFirst ? "one" : "two").node;
    const uint32_t other = numbers[oneFirst ? 1 : 0];
    const CFileNode* below = nullptr;
    for (const auto& [path, found] : paths) {
        // Looked up by inode number, because the path of the lower folder depends on which one was
        // processed first.
        if (found.props->GetInodeNumber() == other) below = found.node;
    }
    ASSERT_NE(below, nullptr);
    EXPECT_EQ(below->GetParent(), top);
    EXPECT_EQ(top->GetParent(), root.get());
}

// Cancels at its n-th IsCancelled (0: never); counts the calls.
class CancelAt : public IDIRBuildCallback {
public:
    explicit CancelAt(int n) : m_n(n) {}
    int BeginStep(const char* text, int) override {
        steps.emplace_back(text);
        return 0;
    }
    int Advance(int) override { return 0; }
    int SetPos(int) override { return 0; }
    int EndStep() override { return 0; }
    // Counts before comparing, so the first call is number 1 and an n of 0 is not met. Only the
    // n-th call answers cancelled and later ones say continue again, so the builder has to act on
    // that single answer.
    int IsCancelled() override { return ++calls == m_n ? kCallbackCancelled : kCallbackContinue; }
    int calls = 0;
    std::vector<std::string> steps;

private:
    int m_n;
};

TEST(Ext2DirectoryTree, CancelInTheWalkOrTheLinkingFreesEverything) {
    MemoryDevice device(Mke2fs("cancel", "-t ext2 -b 1024 -I 128", "8M"));
    // A full run that is not cancelled comes first, to learn how many times the builder asks; that
    // total serves as the number of the last question below.
    CancelAt counting(0);
    Ext2TreeBuildRequest first;
    FileTreeHandle<CFileSystemNode> whole(RunExt2TreeBuilder(&device, &counting, &first));
    ASSERT_NE(whole, nullptr);
    EXPECT_EQ(counting.steps, (std::vector<std::string>{"Reading files", "Building directory tree..."}));
    // The last question comes while folders are linked; an early one during the inode walk.
    for (int n : {2, counting.calls}) {
        // Each round needs a fresh callback, as the count starts at zero, and a fresh request, so
        // that entries found in it can only come from the cancelled build.
        CancelAt cancel(n);
        Ext2TreeBuildRequest request;
        EXPECT_EQ(RunExt2TreeBuilder(&device, &cancel, &request), nullptr) << n;
        EXPECT_TRUE(request.files.empty() && request.directories.empty()) << n;
    }
}

}  // namespace
