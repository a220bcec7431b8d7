// velta-probe recover, carve and image-create against a target that meets their source in each way a user makes
// one (a folder on the mounted source device, on a loop device over the source file, whole, at an offset or as a
// partition; the source file itself; a slice of a source image; and every layer Linux stacks over the source's
// bytes: FUSE, overlay, bindfs, btrfs, a loop over a loop, a link followed by "..", a loop whose file name is gone):
// every job is refused with exit 2 and the caution before it writes anything, and afterwards the card's ten deleted
// files come back byte for byte. Targets that only look alike (another partition of the disk, another FUSE image, a
// FUSE folder whose source cannot be found) stay allowed.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include "storage/image/ImageHeader.h"
#include "support/FixtureCache.h"
#include "support/LoopMount.h"
#include "support/ParamName.h"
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
        // The card is also mounted: what the mount still holds dirty (an atime) reaches the file when the kernel
        // writes it back, so each hash is taken after a sync.
        const auto settledSha256 = [](const std::string& path) {
            ::sync();
            return velta::test::Sha256File(path);
        };
        const std::string before = row.file ? settledSha256(row.target) : std::string();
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
                EXPECT_EQ(settledSha256(row.target), before) << "the source file is untouched";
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

// Layers a user stacks over an image, made by the tools a user runs and taken down in reverse order.
class LayerStack {
public:
    explicit LayerStack(const std::string& dir) : dir(dir) {}
    ~LayerStack() { Release(); }
    LayerStack(const LayerStack&) = delete;
    LayerStack& operator=(const LayerStack&) = delete;

    // A shell command run in the row's folder; false (and why) when it fails.
    bool Run(const std::string& command, std::string* out = nullptr) {
        if (RunShell("cd '" + dir + "' && " + command + " 2>&1", out) == 0) return true;
        why = "the fixture step failed: " + command;
        return false;
    }
    // A loop device over a file, its volume (the device, or its partition of that suffix) mounted at point; the
    // device's name, or empty.
    std::string LoopMounted(const std::string& file, const std::string& options, const std::string& point,
                            const std::string& volumeSuffix = "") {
        auto loop = std::make_shared<LoopMount>(file, options, volumeSuffix, point);
        if (!loop->why.empty()) {
            why = loop->why;
            return {};
        }
        m_undo.push_back([loop] { loop->Release(); });
        return loop->device;
    }
    std::string Loop(const std::string& what) {
        std::string out;
        if (!Run("losetup -f --show " + what, &out) || out.empty()) return {};
        const std::string device = out.substr(0, out.find('\n'));
        m_undo.push_back([device] { RunShell("losetup -d '" + device + "' >/dev/null 2>&1"); });
        return device;
    }
    bool Mounted(const std::string& command, const std::string& point) {
        std::filesystem::create_directories(point);
        if (!Run(command)) return false;
        m_undo.push_back([point] { RunShell("umount '" + point + "' >/dev/null 2>&1"); });
        return true;
    }
    // A FUSE server kept in the foreground, so that taking it down waits for its last write.
    bool Served(const std::string& command, const std::string& point) {
        std::filesystem::create_directories(point);
        std::string pid;
        if (!Run("{ " + command + " >/dev/null 2>&1 & echo $!; }", &pid) || pid.empty()) return false;
        pid = pid.substr(0, pid.find('\n'));
        m_undo.push_back([point, pid] {
            RunShell("umount '" + point + "' >/dev/null 2>&1; tail --pid=" + pid + " -f /dev/null");
        });
        // Up once the kernel shows the mount (the server mounts and then serves).
        return Run("for i in $(seq 200); do mountpoint -q '" + point + "' && exit 0; sleep 0.05; done; exit 1");
    }
    void Release() {
        while (!m_undo.empty()) {
            m_undo.back()();
            m_undo.pop_back();
        }
    }

    std::string dir, why;

private:
    std::vector<std::function<void()>> m_undo;
};

// What a row made: the folder a job would write into, the folder that must stay as it is, and the sources.
struct LayerTarget {
    std::string target, watch;
    std::string recoverSource, source;  // recover's, and carve's and image-create's
};

struct LayerCase {
    const char* name;
    const char* tool;  // a command the row needs, or empty
    bool onSource;
    bool setupWrites;  // making the layer writes to the card itself (an overlay's work folder)
    // The layers over the row's folder, which holds card.img (the deleted card) and disk.img (it as a partition).
    std::function<bool(LayerStack&, LayerTarget&)> make;
};

bool CardOnLoop(LayerStack& s, const std::string& point) { return !s.LoopMounted(s.dir + "/card.img", "", point).empty(); }

bool Btrfs(LayerStack& s, LayerTarget& t, bool subvolumeMount) {
    const std::string d = s.dir;
    if (!s.Run("truncate -s 128M bt.img && mkfs.btrfs -q bt.img >/dev/null")) return false;
    const std::string loop = s.LoopMounted(d + "/bt.img", "", d + "/bt");
    if (loop.empty() || !s.Run("btrfs -q subvolume create bt/home >/dev/null")) return false;
    t.watch = d + "/bt/home";
    if (subvolumeMount) {
        if (!s.Mounted("mount -o subvol=home '" + loop + "' home", d + "/home")) return false;
        t.watch = d + "/home";
    }
    t.target = t.watch + "/c";
    t.recoverSource = t.source = loop;
    return true;
}

const LayerCase kLayers[] = {
    {"Fuse2fsStraightFromTheFile", "fuse2fs", true, false,
     [](LayerStack& s, LayerTarget& t) {
         t.watch = s.dir + "/m";
         return s.Served("fuse2fs -f -o rw '" + s.dir + "/card.img' m", t.watch);
     }},
    {"Fuse2fsNamingTheFileRelatively", "fuse2fs", true, false,
     [](LayerStack& s, LayerTarget& t) {
         t.watch = s.dir + "/m";
         return s.Served("fuse2fs -f -o rw card.img m", t.watch);
     }},
    {"Fuse2fsNamingTheFileFromAnotherFolder", "fuse2fs", true, false,
     [](LayerStack& s, LayerTarget& t) {
         t.watch = s.dir + "/m";
         return s.Run("mkdir -p elsewhere") && s.Served("(cd elsewhere && exec fuse2fs -f -o rw ../card.img ../m)", t.watch);
     }},
    {"Fuse2fsThroughALinkToTheFile", "fuse2fs", true, false,
     [](LayerStack& s, LayerTarget& t) {
         t.watch = s.dir + "/m";
         // Started elsewhere (a server that leaves for "/" is alike), so only the link's own folder tells where it leads.
         return s.Run("mkdir -p elsewhere && ln -s card.img lnk.img") &&
                s.Served("(cd elsewhere && exec fuse2fs -f -o rw ../lnk.img ../m)", t.watch);
     }},
    {"Ntfs3gOverAnImage", "ntfs-3g", true, false,
     [](LayerStack& s, LayerTarget& t) {
         t.watch = s.dir + "/n";
         t.recoverSource = t.source = s.dir + "/ntfs.img";
         return s.Run("truncate -s 16M ntfs.img && mkntfs -q -F -f ntfs.img >/dev/null") &&
                s.Served("ntfs-3g -o no_detach ntfs.img n", t.watch);
     }},
    {"OverlayWithItsUpperFolderOnTheCardsLoopMount", "", true, true,
     [](LayerStack& s, LayerTarget& t) {
         t.watch = s.dir + "/o";
         return CardOnLoop(s, s.dir + "/whole") && s.Run("mkdir -p whole/up whole/work lower && sync") &&
                s.Mounted("mount -t overlay overlay -o lowerdir=$PWD/lower,upperdir=$PWD/whole/up,workdir=$PWD/whole/work o",
                          t.watch);
     }},
    {"BindfsOfAFolderOfTheCardsLoopMount", "bindfs", true, false,
     [](LayerStack& s, LayerTarget& t) {
         t.watch = s.dir + "/b";
         return CardOnLoop(s, s.dir + "/whole") && s.Served("bindfs -f whole/lost+found b", t.watch);
     }},
    {"BtrfsOnALoopDevice", "mkfs.btrfs", true, false, [](LayerStack& s, LayerTarget& t) { return Btrfs(s, t, false); }},
    {"BtrfsSubvolumeMountedOnItsOwn", "mkfs.btrfs", true, false, [](LayerStack& s, LayerTarget& t) { return Btrfs(s, t, true); }},
    {"ALoopOverALoopOverTheCard", "", true, false,
     [](LayerStack& s, LayerTarget& t) {
         const std::string first = s.Loop("card.img");
         if (first.empty()) return false;
         t.source = first;
         t.watch = s.dir + "/m";
         return !s.LoopMounted(first, "", t.watch).empty();
     }},
    {"ALinkFollowedByDotDot", "", true, false,
     [](LayerStack& s, LayerTarget& t) {
         t.watch = s.dir + "/whole";
         t.target = s.dir + "/lnk/..";
         return CardOnLoop(s, t.watch) && s.Run("ln -s whole/lost+found lnk");
     }},
    {"ALoopThroughASecondNameSinceRemoved", "", true, false,
     [](LayerStack& s, LayerTarget& t) {
         t.watch = s.dir + "/whole";
         return s.Run("ln card.img alias.img") && !s.LoopMounted(s.dir + "/alias.img", "", t.watch).empty() &&
                s.Run("rm alias.img");
     }},
    {"ALoopThroughANameHoldingANewline", "", true, false,
     [](LayerStack& s, LayerTarget& t) {
         t.watch = s.dir + "/whole";
         return s.Run("ln card.img 'new\nline.img'") && !s.LoopMounted(s.dir + "/new\nline.img", "", t.watch).empty();
     }},
    // Targets that must stay allowed.
    {"AnotherPartitionOfTheSameDisk", "", false, false,
     [](LayerStack& s, LayerTarget& t) {
         // disk.img grown by a second partition after the card's, with a file system of its own.
         if (!s.Run("truncate -s 20M disk.img && echo 'start=20480, size=20480, type=83' | sfdisk -q -a disk.img "
                    ">/dev/null && truncate -s 10M p2.fs && mke2fs -q -F -t ext2 p2.fs && "
                    "dd if=p2.fs of=disk.img bs=512 seek=20480 conv=notrunc status=none")) {
             return false;
         }
         t.watch = s.dir + "/p2";
         const std::string loop = s.LoopMounted(s.dir + "/disk.img", "-P", t.watch, "p2");
         // IMAGE@SECTOR reads on to the image's end; the partition's node ends where the partition does.
         t.recoverSource = t.source = loop + "p1";
         return !loop.empty();
     }},
    {"AFuse2fsMountOfAnotherImage", "fuse2fs", false, false,
     [](LayerStack& s, LayerTarget& t) {
         t.watch = s.dir + "/m";
         return s.Run("truncate -s 8M other.img && mke2fs -q -F -t ext2 other.img") &&
                s.Served("fuse2fs -f -o rw other.img m", t.watch);
     }},
    {"AFuseFolderNamedLikeANetworkShare", "bindfs", false, false,
     [](LayerStack& s, LayerTarget& t) {
         t.watch = s.dir + "/share";
         return s.Run("mkdir -p plain") && s.Served("bindfs -f -o fsname=server:/export plain share", t.watch);
     }},
};

class ProbeLayerOverSource : public ProbeTargetOnSource, public ::testing::WithParamInterface<LayerCase> {};

TEST_P(ProbeLayerOverSource, EveryJobIsRefusedBeforeItWritesOrRunsWhereTheLayerMissesTheSource) {
    const LayerCase& row = GetParam();
    if (*row.tool != 0 && RunShell(std::string("command -v ") + row.tool + " >/dev/null") != 0) {
        GTEST_SKIP() << row.tool << " is not installed: run scripts/install-deps";
    }
    if (std::string(row.tool) == "mkfs.btrfs" && RunShell("grep -qw btrfs /proc/filesystems || modprobe btrfs") != 0) {
        GTEST_SKIP() << "this kernel has no btrfs";
    }
    if (std::string(row.name).rfind("Overlay", 0) == 0 && RunShell("grep -qw overlay /proc/filesystems || modprobe overlay") != 0) {
        GTEST_SKIP() << "this kernel has no overlayfs";
    }
    if (*row.tool != 0 && std::string(row.tool) != "mkfs.btrfs" && !fs::exists("/dev/fuse")) {
        GTEST_SKIP() << "no /dev/fuse";
    }
    const std::string card = m_dir + "/card.img";
    LayerTarget t;
    t.recoverSource = t.source = card;
    LayerStack stack(m_dir);
    ASSERT_TRUE(row.make(stack, t)) << stack.why;
    if (t.target.empty()) t.target = t.watch + "/out";
    const std::vector<std::string> before = Listing(t.watch);
    ASSERT_EQ(RunShell("sync"), 0);
    // What the card still holds with the layers up: all ten, unless making the layer wrote to it.
    const std::vector<std::string> held = RecoveredFrom(card, "held");
    if (!row.setupWrites) {
        EXPECT_EQ(held, m_sums);
    }

    const struct {
        const char* job;
        std::string args;
    } jobs[] = {
        {"recover", "recover '" + t.recoverSource + "' '" + t.target + "' --deleted"},
        {"carve", "carve '" + t.source + "' '" + t.target + "'"},
        {"image-create", "image-create '" + t.source + "' '" + t.target + "/copy.edi' --method zlib"},
    };
    for (const auto& job : jobs) {
        SCOPED_TRACE(job.job);
        std::string err;
        const int code = RunShell(Probe(job.args, true), &err);
        if (row.onSource) {
            EXPECT_EQ(code, 2) << err;
            EXPECT_NE(err.find(kCaution), std::string::npos) << err;
            EXPECT_EQ(Listing(t.watch), before) << "nothing is made through the layer";
        } else {
            EXPECT_EQ(code, 0) << err;
            if (std::string(job.job) == "recover") {
                EXPECT_EQ(HashesUnder(t.target), m_sums) << "recovered there whole";
            }
        }
    }
    stack.Release();
    EXPECT_EQ(RecoveredFrom(card, "card"), held) << "the card's deleted files, byte for byte, as before the jobs";
}

INSTANTIATE_TEST_SUITE_P(Layers, ProbeLayerOverSource, ::testing::ValuesIn(kLayers), velta::test::ParamName());

}  // namespace
