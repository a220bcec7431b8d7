// Tree and single-file recovery over file-model trees on an in-memory device: contents, folders, names,
// clashes, cancel, failures and the NTFS special modes.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <functional>
#include <regex>
#include <set>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "support/MemoryDevice.h"
#include "support/ParamName.h"
#include "support/TestSupport.h"
#include "engine/model/CFATFileProperties.h"
#include "engine/model/CFileNode.h"
#include "engine/model/CNTFSFileProperties.h"
#include "engine/model/CRAWFileProperties.h"
#include "engine/model/EngineCallbacks.h"
#include "engine/model/IDataRunList.h"
#include "engine/writer/EfsStream.h"
#include "engine/writer/RecoveredFileWriter.h"
#include "platform/WorkerJob.h"
#include "storage/device/CImageFileDevice.h"
#include "storage/device/IStorageDevice.h"

namespace fs = std::filesystem;
using velta::test::ReadFileBytes;
using velta::test::ScratchDir;

namespace {

// Sector contents that tell every byte's place apart.
class PatternDevice : public MemoryDevice {
public:
    // i * 131 repeats every 256 bytes, so alone it would make all sectors equal. The slow term i /
    // 509 steps at places that do not line up with sectors, so data taken from the wrong sector
    // does not match.
    explicit PatternDevice(uint64_t sectors) : MemoryDevice(sectors) {
        uint8_t* bytes = Sector(0);
        for (size_t i = 0; i < sectors * kSectorSize; ++i) bytes[i] = static_cast<uint8_t>(i * 131 + i / 509 + 7);
    }
    // The length is in bytes and may run on over the following sectors, since the device is one
    // block of memory; the range has to end inside the device.
    std::string Bytes(uint64_t sector, uint64_t length) {
        return std::string(reinterpret_cast<const char*>(Sector(sector)), length);
    }
    void Put(uint64_t sector, const std::string& bytes) { std::memcpy(Sector(sector), bytes.data(), bytes.size()); }
};

// Counts what the writer reports and cancels on request.
class Recorder : public IFileRecoverCallback {
public:
    // Begin's totals are not kept: the tests compare what is reported while files are written.
    int Begin(int, uint64_t) override { return 0; }
    int FilesDone(int n) override {
        filesDone += n;
        return 0;
    }
    int BytesDone(uint64_t n) override {
        bytesDone += n;
        ++bytesCalls;
        // The call is counted before the test, so 2 cancels at the second report, whose bytes are
        // already in bytesDone. 0 means never cancel.
        return cancelAtBytesCall != 0 && bytesCalls >= cancelAtBytesCall ? kCallbackCancelled : 0;
    }
    int BytesUndone(uint32_t n) override {
        bytesUndone += n;
        return 0;
    }
    int SetCurrentFile(const char* name) override {
        names.emplace_back(name);
        // Kept so that a test can tell whether the file was written on the caller's thread or on a
        // worker.
        fileThread = std::this_thread::get_id();
        // Cancels as the file is announced, with its name already in names although nothing of it
        // has been written.
        return cancelAtFile != 0 && static_cast<int>(names.size()) >= cancelAtFile ? kCallbackCancelled : 0;
    }
    // Polls never cancel here, so a cancelled run proves that the writer heeds what BytesDone or
    // SetCurrentFile returned.
    int IsCancelled() override { return 0; }

    int filesDone = 0;
    uint64_t bytesDone = 0;
    uint64_t bytesUndone = 0;
    int bytesCalls = 0;
    int cancelAtBytesCall = 0;
    int cancelAtFile = 0;
    std::vector<std::string> names;
    std::thread::id fileThread;
};

// FILETIME of a Unix time.
FILETIME FromUnix(int64_t seconds) { return static_cast<FILETIME>(seconds + 11644473600LL) * 10000000ULL; }

// A tree whose children are listed in the order they are added (the chain puts new ones first).
class Tree {
public:
    // Cluster n lies at sector cluster0Sector + n * spc. With the (0, 1) that many tests use,
    // cluster numbers are sector numbers. The root starts out partly ticked because an unticked
    // root stops the whole run.
    Tree(int64_t cluster0Sector, uint32_t spc) : m_root(CreateFileSystemNode()) {
        m_root->SetGeometry(cluster0Sector, spc);
        m_root->SetFileSystemType(3);
        auto* p = CreateNTFSFileProperties();
        p->SetName("root", 4);
        p->SetAttributes(kAttrDirectory);
        p->SetCheckState(kCheckPartial);
        m_root->SetProperties(p);
    }
    // Frees every node added below the root, so node pointers handed out by Folder, File and Add
    // end with the tree.
    ~Tree() { FreeFileTree(m_root); }

    CFileNode* Root() { return m_root; }

    // Partly ticked, so that the walk goes in. The length is passed along with the name, which
    // lets a name hold a zero byte.
    CFileNode* Folder(CFileNode* parent, const std::string& name) {
        auto* p = CreateNTFSFileProperties();
        p->SetName(name.data(), name.size());
        p->SetAttributes(kAttrDirectory);
        p->SetCheckState(kCheckPartial);
        return Add(parent, p);
    }

    // Makes a fully ticked file. Runs count in clusters, and a kSparseRunStart run is a hole. size
    // and runs need not agree: tests pass runs that are too short, too long or absent to see what
    // the writer makes of them.
    CFileNode* File(CFileNode* parent, const std::string& name, int64_t size, std::vector<DataRun> runs,
                    uint16_t attributes = 0, FILETIME mtime = 0, FILETIME atime = 0) {
        auto* p = CreateNTFSFileProperties();
        p->SetName(name.data(), name.size());
        p->SetFileSize(size);
        p->SetAttributes(attributes);
        p->SetTimes(0, mtime, atime);
        p->SetCheckState(kCheckFull);
        CNoneResidentNTFSDataRunList list;
        for (const DataRun& r : runs) list.AppendRun(r);
        EXPECT_TRUE(p->SetRunList(&list));
        return Add(parent, p);
    }

    CFileNode* Add(CFileNode* parent, IFileProperties* p) {
        CFileNode* n = CreateFileNode();
        n->SetProperties(p);
        // At the end of the chain, so the walk order is the order of the calls.
        parent->AppendChild(n);
        return n;
    }

private:
    CFileSystemNode* m_root;
};

// threadResult tells only whether the run took place: it is 1 for a cancelled run and for one with
// failed files, and 0 when no output folder could be made or the root is unticked. How the run
// ended is in result and the two counts.
struct TreeRun {
    int threadResult;
    int result;
    int recovered;
    int failed;
    std::string folder;
};

TreeRun RunTree(Tree& tree, IStorageDevice* device, const std::string& out, IFileRecoverCallback* callback = nullptr,
                const NtfsValueReaders& readers = {}) {
    RecoverTreeJob job;
    job.readers = readers;
    char created[kCreatedFolderSize] = {};
    TreeRun r;
    // The created folder is reported twice, in the caller's buffer and in the job. The check below
    // holds for runs that make nothing as well, where both have to be empty.
    r.threadResult = RecoverCheckedTree(callback, device, job, tree.Root(), out.c_str(), created);
    r.result = job.result;
    r.recovered = job.filesRecovered;
    r.failed = job.filesFailed;
    r.folder = created;
    EXPECT_EQ(r.folder, job.createdFolder);
    return r;
}

// Every path under root, relative, folders ending in "/".
std::set<std::string> Listing(const std::string& root) {
    std::set<std::string> out;
    for (const auto& e : fs::recursive_directory_iterator(root)) {
        // Relative to root, so the dated folder's changing name stays out of the expected sets
        // when a test lists run.folder.
        std::string rel = fs::relative(e.path(), root).string();
        if (e.is_directory()) rel += "/";
        out.insert(rel);
    }
    return out;
}

constexpr int64_t kCluster0 = 64;
constexpr uint32_t kSpc = 2;  // 1 KiB clusters
constexpr uint64_t kClusterBytes = kSpc * kSectorSize;

// Cluster 10 is sector 64 + 10 * 2 = 84. The start is not zero, so a writer that forgot the offset
// of the first cluster would copy the wrong bytes.
uint64_t SectorOf(int64_t cluster) { return static_cast<uint64_t>(kCluster0 + cluster * kSpc); }

TEST(TreeRecovery, RunsHolesFoldersTimesAndAttributes) {
    PatternDevice device(4096);
    Tree tree(kCluster0, kSpc);
    CFileNode* root = tree.Root();
    const FILETIME mtime = FromUnix(1600000000) + 1234500;  // 123.45 ms past the second
    const FILETIME atime = FromUnix(1650000000);
    // Three clusters hold 3072 bytes, so the second run gives only 952 of its 1024: the size cuts
    // the last cluster.
    tree.File(root, "a.bin", 3000, {{10, 2}, {40, 1}}, kAttrArchive | kAttrHidden, mtime, atime);
    tree.File(root, "sparse.bin", 4 * kClusterBytes, {{5, 1}, {kSparseRunStart, 2}, {20, 1}});
    // One cluster for a size of 10000: the file comes back as the 1024 bytes there are and still
    // counts as recovered, unlike a file with a size and no runs at all, which fails.
    tree.File(root, "short.bin", 10000, {{30, 1}});
    tree.File(root, "empty", 0, {});
    tree.File(root, "readonly.txt", 100, {{50, 1}}, kAttrReadOnly, mtime, 0);
    CFileNode* unticked = tree.File(root, "skip.me", 100, {{60, 1}});
    unticked->GetProperties()->SetCheckState(kCheckNone);
    CFileNode* sub = tree.Folder(root, "sub");
    CFileNode* deeper = tree.Folder(sub, "deeper");
    tree.File(deeper, "inner.txt", 700, {{70, 1}});
    // The file inside is ticked, but an unticked folder is not entered, so it is neither written
    // nor counted.
    CFileNode* skippedFolder = tree.Folder(root, "not-ticked");
    skippedFolder->GetProperties()->SetCheckState(kCheckNone);
    tree.File(skippedFolder, "hidden-away", 10, {{80, 1}});

    const std::string out = ScratchDir("out") + "/nested/target";  // made on the way
    Recorder recorder;
    const TreeRun run = RunTree(tree, &device, out, &recorder);
    ASSERT_EQ(run.threadResult, 1);
    EXPECT_EQ(run.result, kRecoverDone);
    EXPECT_EQ(run.recovered, 6);
    EXPECT_EQ(run.failed, 0);
    EXPECT_EQ(recorder.filesDone, 6);
    // Files are announced by their bare names in the order of the walk, with no folder in front of
    // inner.txt, and folders are not announced.
    EXPECT_EQ(recorder.names, (std::vector<std::string>{"a.bin", "sparse.bin", "short.bin", "empty", "readonly.txt",
                                                         "inner.txt"}));

    const std::string dated = fs::path(run.folder).filename().string();
    // Month and day have no leading zero; the time parts may have one or two digits. Dashes stand
    // where a clock would have colons.
    EXPECT_TRUE(std::regex_match(dated, std::regex("Recovered data [0-9]{4}-[1-9][0-9]?-[1-9][0-9]?-"
                                                   "[0-9]{1,2}-[0-9]{1,2}-[0-9]{1,2}")))
        << dated;
    EXPECT_EQ(fs::path(run.folder).parent_path(), fs::path(out));
    EXPECT_EQ(Listing(run.folder), (std::set<std::string>{"a.bin", "sparse.bin", "short.bin", "empty", "readonly.txt",
                                                          "sub/", "sub/deeper/", "sub/deeper/inner.txt"}));

    const std::string& f = run.folder;
    // Times before contents: reading a file may move its access time.
    struct stat st{};
    ASSERT_EQ(::stat((f + "/a.bin").c_str(), &st), 0);
    EXPECT_EQ(st.st_mtim.tv_sec, 1600000000);
    // FILETIME counts steps of 100 ns, so 1234500 steps are 123450000 ns: the part below a second
    // has to survive the conversion.
    EXPECT_EQ(st.st_mtim.tv_nsec, 123450000);
    EXPECT_EQ(st.st_atim.tv_sec, 1650000000);
    EXPECT_NE(st.st_mode & S_IWUSR, 0u);  // hidden and archive change nothing
    ASSERT_EQ(::stat((f + "/readonly.txt").c_str(), &st), 0);
    // Contents and times have to be written even though the file ends up without a write bit, so
    // the writer cannot give up write access first and then open the file again.
    EXPECT_EQ(st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH), 0u);
    EXPECT_EQ(st.st_mtim.tv_sec, 1600000000);  // read-only files take their times too
    EXPECT_EQ(ReadFileBytes(f + "/a.bin"), device.Bytes(SectorOf(10), 2048) + device.Bytes(SectorOf(40), 952));
    EXPECT_EQ(ReadFileBytes(f + "/sparse.bin"), device.Bytes(SectorOf(5), 1024) + std::string(2048, '\0') +
                                                    device.Bytes(SectorOf(20), 1024));
    EXPECT_EQ(ReadFileBytes(f + "/short.bin"), device.Bytes(SectorOf(30), 1024));  // runs end before the size
    EXPECT_EQ(fs::file_size(f + "/empty"), 0u);
    EXPECT_EQ(ReadFileBytes(f + "/sub/deeper/inner.txt"), device.Bytes(SectorOf(70), 700));

    EXPECT_EQ(ReadFileBytes(f + "/readonly.txt"), device.Bytes(SectorOf(50), 100));
}

TEST(TreeRecovery, UntickedRootWritesNothing) {
    PatternDevice device(64);
    Tree tree(0, 1);
    tree.Root()->GetProperties()->SetCheckState(kCheckNone);
    tree.File(tree.Root(), "f", 10, {{1, 1}});
    const std::string out = ScratchDir("out");
    EXPECT_EQ(RunTree(tree, &device, out).threadResult, 0);
    EXPECT_TRUE(Listing(out).empty());
    tree.Root()->GetProperties()->SetCheckState(kCheckPartial);
    // Ticked again first, so the 0 comes from the empty path and not from the root's state.
    EXPECT_EQ(RunTree(tree, &device, "").threadResult, 0);  // no folder chosen: nothing made anywhere
    velta::test::WriteFileBytes(out + "/file", "x");
    // A plain file stands where a folder is needed, so the folder below it cannot be made and the
    // run ends before any file.
    EXPECT_EQ(RunTree(tree, &device, out + "/file/below").threadResult, 0);
}

TEST(TreeRecovery, NamesFromDiskStayInsideTheDatedFolder) {
    PatternDevice device(256);
    Tree tree(0, 1);
    CFileNode* root = tree.Root();
    // 300 characters, over the 255 bytes a file name may have on common Linux file systems. The
    // base is cut to 251 and the 4 of ".txt" are kept.
    const std::string longName = std::string(296, 'L') + ".txt";
    // Each slash and control character turns into "_", and a name that is only dots becomes "_" as
    // a whole. The backslash stays: it is an ordinary character in names here.
    for (const std::string name : {"../esc", "a/b", "..", ".", "\x01x", "\\x", "/abs"}) {
        tree.File(root, name, 5, {{3, 1}});
    }
    tree.File(root, longName, 5, {{3, 1}});
    CFileNode* up = tree.Folder(root, "..");
    tree.File(up, "../../../escaped", 5, {{3, 1}});
    // The explicit length keeps the zero byte and what follows it; ending the name at the zero
    // would give "nul" instead of "nul_byte".
    tree.File(root, std::string("nul\0byte", 8), 5, {{3, 1}});

    const std::string scratch = ScratchDir("jail");
    const std::string out = scratch + "/out";
    const TreeRun run = RunTree(tree, &device, out);
    ASSERT_EQ(run.threadResult, 1);
    EXPECT_EQ(run.failed, 0);
    EXPECT_EQ(run.recovered, 10);
    const std::string dated = fs::path(run.folder).filename().string();
    // Everything the run made is under the dated folder.
    std::string found;
    // Searched from the parent of the output folder, so a file that climbed out of it with ".."
    // would be listed too.
    ASSERT_EQ(velta::test::RunShell("cd '" + scratch + "' && find . -mindepth 1 | sort", &found), 0);
    for (size_t start = 0; start < found.size();) {
        const size_t end = found.find('\n', start);
        const std::string line = found.substr(start, end - start);
        // Two kinds of line are right: the output folder itself, and paths that begin with the
        // dated folder.
        EXPECT_TRUE(line == "./out" || line.rfind("./out/" + dated, 0) == 0) << line;
        start = end + 1;
    }
    // Two names clean to "_" and clash ("_" numbered is "__000"); the folder ".." clashes with both.
    EXPECT_EQ(Listing(run.folder),
              (std::set<std::string>{".._esc", "a_b", "_", "__000", "_x", "\\x", "_abs",
                                     std::string(251, 'L') + ".txt", "__001/", "__001/.._.._.._escaped", "nul_byte"}));
}

TEST(TreeRecovery, DeepTreeNeedsNoRecursionAndStaysInside) {
    PatternDevice device(64);
    Tree tree(0, 1);
    CFileNode* folder = tree.Root();
    // 3000 folders named "d" make a path of about 6000 characters, more than the 4096 Linux takes
    // in one call, and a depth at which a walk that called itself would use a lot of stack.
    for (int depth = 0; depth < 3000; ++depth) folder = tree.Folder(folder, "d");
    tree.File(folder, "bottom.txt", 5, {{2, 1}});
    const std::string out = ScratchDir("out");
    const TreeRun run = RunTree(tree, &device, out);
    ASSERT_EQ(run.threadResult, 1);
    EXPECT_EQ(run.recovered, 1);
    // However deep the folders could be made, the file is in the dated folder's subtree.
    std::string found;
    ASSERT_EQ(velta::test::RunShell("find '" + out + "' -name bottom.txt | wc -l", &found), 0);
    // Searched by name instead of by an expected path, because the place of the file depends on
    // how deep the folders could go.
    EXPECT_EQ(found, "1\n");
}

TEST(TreeRecovery, ClashesAreNumberedAndNeverOverwrite) {
    PatternDevice device(2048);
    Tree tree(0, 1);
    CFileNode* root = tree.Root();
    tree.File(root, "x.ext", 5, {{1, 1}});
    tree.File(root, "x.ext", 5, {{2, 1}});
    tree.File(root, "x", 5, {{3, 1}});
    tree.File(root, "x", 5, {{4, 1}});
    CFileNode* many = tree.Folder(root, "many");
    // Each file gets a sector of its own, so its 8 bytes tell which file a numbered name holds.
    // There are 1001 names to give, the plain one and 000 to 999, so the last of the 1002 files
    // finds none.
    for (int i = 0; i < 1002; ++i) tree.File(many, "c.d", 8, {{10 + i, 1}});
    // It has no files, yet it is made all the same, and it is numbered like a file instead of
    // being merged with the first.
    tree.Folder(root, "many");  // a second folder of the same name

    const TreeRun run = RunTree(tree, &device, ScratchDir("out"));
    ASSERT_EQ(run.threadResult, 1);
    EXPECT_EQ(run.failed, 1);  // the 1002nd: c.d and c_000.d .. c_999.d are all taken
    EXPECT_EQ(run.recovered, 4 + 1001);
    EXPECT_EQ(ReadFileBytes(run.folder + "/x.ext"), device.Bytes(1, 5));
    EXPECT_EQ(ReadFileBytes(run.folder + "/x_000.ext"), device.Bytes(2, 5));
    EXPECT_EQ(ReadFileBytes(run.folder + "/x"), device.Bytes(3, 5));
    EXPECT_EQ(ReadFileBytes(run.folder + "/x_000"), device.Bytes(4, 5));
    EXPECT_TRUE(fs::is_directory(run.folder + "/many_000"));
    // Every numbered file holds the file it was made for: nothing was written twice.
    EXPECT_EQ(ReadFileBytes(run.folder + "/many/c.d"), device.Bytes(10, 8));
    EXPECT_EQ(ReadFileBytes(run.folder + "/many/c_000.d"), device.Bytes(11, 8));
    // The 1001st file, with i = 1000, so its data is at sector 10 + 1000 = 1010.
    EXPECT_EQ(ReadFileBytes(run.folder + "/many/c_999.d"), device.Bytes(1010, 8));
    EXPECT_EQ(Listing(run.folder + "/many").size(), 1001u);
}

TEST(TreeRecovery, SecondRunInTheSameSecondGetsANumberedFolder) {
    PatternDevice device(64);
    Tree tree(0, 1);
    tree.File(tree.Root(), "f", 5, {{1, 1}});
    const std::string out = ScratchDir("out");
    // The folder name carries the time to the second, so the clash only comes up when both runs
    // fall into one second. Five tries make it very unlikely that a tick splits every pair.
    for (int attempt = 0; attempt < 5; ++attempt) {
        const TreeRun first = RunTree(tree, &device, out);
        const TreeRun second = RunTree(tree, &device, out);
        if (second.folder == first.folder + "_000") return;
        // The clock may have passed a second between the runs; they must then differ anyway.
        ASSERT_NE(second.folder, first.folder);
    }
    FAIL() << "never saw two runs in one second";
}

TEST(TreeRecovery, CancelAtTheNextFileLeavesItUnwritten) {
    PatternDevice device(64);
    Tree tree(0, 1);
    tree.File(tree.Root(), "one", 5, {{1, 1}});
    tree.File(tree.Root(), "two", 5, {{2, 1}});
    tree.File(tree.Root(), "three", 5, {{3, 1}});
    Recorder recorder;
    // "two" is announced and refused, so it must not even exist as an empty file, while "one"
    // stays finished and counted.
    recorder.cancelAtFile = 2;
    const TreeRun run = RunTree(tree, &device, ScratchDir("out"), &recorder);
    EXPECT_EQ(run.threadResult, 1);
    EXPECT_EQ(run.result, kRecoverCancelled);
    EXPECT_EQ(run.recovered, 1);
    EXPECT_EQ(recorder.filesDone, 1);
    EXPECT_EQ(Listing(run.folder), (std::set<std::string>{"one"}));
}

TEST(TreeRecovery, CancelInsideAFileLeavesItPartAndUncounted) {
    PatternDevice device(1024);
    Tree tree(0, 1);
    // 300 sectors are 153600 bytes: two chunks of 65536 and a rest of 22528. The cancel comes with
    // the second report.
    tree.File(tree.Root(), "big", 300 * 512, {{1, 300}});
    tree.File(tree.Root(), "after", 5, {{2, 1}});
    Recorder recorder;
    recorder.cancelAtBytesCall = 2;
    const TreeRun run = RunTree(tree, &device, ScratchDir("out"), &recorder);
    EXPECT_EQ(run.result, kRecoverCancelled);
    EXPECT_EQ(run.recovered, 0);
    EXPECT_EQ(recorder.filesDone, 0);
    // A chunk is written before it is reported, so the second one is in the file. The part keeps
    // its own name: only a failed write sets a file aside as incomplete.
    EXPECT_EQ(fs::file_size(run.folder + "/big"), 2u * 65536u);
    EXPECT_FALSE(fs::exists(run.folder + "/after"));
}

TEST(TreeRecovery, ReadErrorsAreZerosAndFailTheFileOnly) {
    PatternDevice device(256);
    // Sector 12 is the third of the four in "damaged". The good sector behind it still has to be
    // copied to its right place, so an error may neither end the file nor shorten it.
    device.AddBadSectors(12, 1);
    Tree tree(0, 1);
    tree.File(tree.Root(), "damaged", 4 * 512, {{10, 4}});
    tree.File(tree.Root(), "fine", 512, {{20, 1}});
    const TreeRun run = RunTree(tree, &device, ScratchDir("out"));
    EXPECT_EQ(run.recovered, 1);
    EXPECT_EQ(run.failed, 1);
    EXPECT_EQ(ReadFileBytes(run.folder + "/damaged"),
              device.Bytes(10, 1024) + std::string(512, '\0') + device.Bytes(13, 512));
    EXPECT_EQ(ReadFileBytes(run.folder + "/fine"), device.Bytes(20, 512));
}

TEST(TreeRecovery, RunsPastTheDeviceEndAreZerosWithoutReadingForever) {
    PatternDevice device(64);
    Tree tree(0, 1);
    // A damaged record: a run of 2^40 sectors far past the end, and a size of 4 GiB.
    tree.File(tree.Root(), "wild", int64_t{1} << 32, {{int64_t{1} << 50, int64_t{1} << 40}});
    const TreeRun run = RunTree(tree, &device, ScratchDir("out"));
    EXPECT_EQ(run.failed, 1);
    // The full length is kept although no sector could be read; the file counts as failed, not as
    // missing.
    EXPECT_EQ(fs::file_size(run.folder + "/wild"), uint64_t{1} << 32);
}

// An image file whose sector reads are counted, to tell the kernel's copy from reads through the device.
class CountingImageDevice : public CImageFileDevice {
public:
    using CImageFileDevice::CImageFileDevice;
    // Both ways of reading are counted, because the writer may use either one. A copy made by the
    // kernel goes through neither and leaves no entry.
    bool ReadSectors(void* buffer, uint64_t firstSector, uint64_t sectorCount) override {
        readStarts.push_back(firstSector);
        return CImageFileDevice::ReadSectors(buffer, firstSector, sectorCount);
    }
    bool ReadSectorsNotingUnreadable(void* buffer, uint64_t firstSector, uint64_t sectorCount,
                                     std::vector<SectorRun>& unreadable) override {
        readStarts.push_back(firstSector);
        return CImageFileDevice::ReadSectorsNotingUnreadable(buffer, firstSector, sectorCount, unreadable);
    }
    std::vector<uint64_t> readStarts;
};

struct ImageCopyCase {
    const char* name;
    const char* outputParent;  // null: beside the image; otherwise another file system, where the copy may fall back
};

class ImageFileCopy : public ::testing::TestWithParam<ImageCopyCase> {};

// Files copied out of an image file come out as the same bytes read sector by sector from memory give, with the
// same outcomes: chunks of a long file, a size inside a sector, a run into the image's partial last sector (not
// part of the device) and past its end.
TEST_P(ImageFileCopy, GivesWhatTheSectorReadsGive) {
    constexpr uint64_t kSectors = 1024;
    PatternDevice memory(kSectors);
    const std::string dir = ScratchDir("image-copy");
    const std::string image = dir + "/source.img";
    // The 100 extra bytes are less than a sector, so the device still has 1024 sectors. A copy
    // that went by the image's own length would bring some of these 'x' into "tail" where zeros
    // belong.
    velta::test::WriteFileBytes(image, memory.Bytes(0, kSectors * kSectorSize) + std::string(100, 'x'));
    CountingImageDevice file(image.c_str());
    ASSERT_TRUE(file.IsOpen());
    ASSERT_EQ(file.GetTotalSectors(), kSectors);
    // The same files are built twice, since each run needs a tree of its own. "long" is three
    // chunks of 65536 and a fourth of 777 bytes that ends inside a sector; "tail" has four of its
    // eight sectors on the device; "beyond" has none.
    const auto build = [](Tree& tree) {
        tree.File(tree.Root(), "long", 3 * 65536 + 777, {{10, 400}});
        tree.File(tree.Root(), "aligned", 8192, {{500, 16}});
        tree.File(tree.Root(), "tail", 8 * 512, {{kSectors - 4, 8}});
        tree.File(tree.Root(), "beyond", 1024, {{kSectors + 10, 2}});
    };
    std::string out = dir + "/out";
    if (GetParam().outputParent != nullptr) {
        if (!fs::is_directory(GetParam().outputParent)) GTEST_SKIP() << GetParam().outputParent << " is missing";
        // This place is shared by all processes, so the process number keeps test runs going on at
        // the same time apart.
        out = std::string(GetParam().outputParent) + "/velta-image-copy-" + std::to_string(::getpid());
    }
    Tree fromMemory(0, 1), fromFile(0, 1);
    build(fromMemory);
    build(fromFile);
    // The memory device offers no file to copy from, so its run shows what plain sector reads
    // give, and the image's run is measured against it.
    const TreeRun expected = RunTree(fromMemory, &memory, out + "/memory");
    const TreeRun got = RunTree(fromFile, &file, out + "/file");
    EXPECT_EQ(got.recovered, expected.recovered);
    EXPECT_EQ(got.failed, expected.failed);
    EXPECT_EQ(expected.failed, 2);  // "tail" and "beyond" ran off the device
    for (const char* name : {"long", "aligned", "tail", "beyond"}) {
        EXPECT_EQ(ReadFileBytes(got.folder + "/" + name), ReadFileBytes(expected.folder + "/" + name)) << name;
    }
    EXPECT_EQ(ReadFileBytes(got.folder + "/long"), memory.Bytes(10, 3 * 65536 + 777));
    EXPECT_EQ(ReadFileBytes(got.folder + "/tail"), memory.Bytes(kSectors - 4, 4 * 512) + std::string(4 * 512, '\0'));
    // Beside the image the kernel copies every chunk that lies on the device; only the run into its end is read,
    // once: the device gives zeros past the end without asking for them.
    if (GetParam().outputParent == nullptr) EXPECT_EQ(file.readStarts, std::vector<uint64_t>{kSectors - 4});
    std::error_code ignored;
    // This folder lies outside the scratch folder and has to be removed here. The error code form
    // does not throw, so a failed removal does not fail the test.
    if (GetParam().outputParent != nullptr) fs::remove_all(out, ignored);
}

INSTANTIATE_TEST_SUITE_P(Outputs, ImageFileCopy,
                         ::testing::Values(ImageCopyCase{"BesideTheImage", nullptr},
                                           ImageCopyCase{"OnAnotherFileSystem", "/dev/shm"}),
                         velta::test::ParamName{});

// A file cut short by a failed write leaves its own name for name.incomplete, never over a file of that name, and
// its reason says why in the system's words and where the part went.
TEST(TreeRecovery, WriteFailureUnderAFileSizeLimitSetsThatFileAside) {
    PatternDevice device(2048);
    Tree tree(0, 1);
    tree.File(tree.Root(), "small1", 1000, {{1, 2}});
    // Takes the name that the part of "huge" would get, which forces the number in
    // huge_000.incomplete.
    tree.File(tree.Root(), "huge.incomplete", 1000, {{4, 2}});
    // 307200 bytes against a limit of 102400: the only file here that the limit stops.
    tree.File(tree.Root(), "huge", 600 * 512, {{10, 600}});
    tree.File(tree.Root(), "small2", 1000, {{700, 2}});
    const std::string out = ScratchDir("out");
    // Kept in a folder of its own so that the listing of out holds nothing but what the recovery
    // made.
    const std::string why = ScratchDir("why") + "/reasons";
    // The limit holds for a whole process, and a lowered hard limit cannot be raised again without
    // privilege, so only a child may set it; the other tests go on without one.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // By default this signal ends the process at the first write over the limit. Ignored, it
        // lets the write fail with EFBIG, which is the path under test.
        std::signal(SIGXFSZ, SIG_IGN);
        struct rlimit limit{};
        limit.rlim_cur = limit.rlim_max = 100 * 1024;
        ::setrlimit(RLIMIT_FSIZE, &limit);
        RecoverTreeJob job;
        const int r = RecoverCheckedTree(nullptr, &device, job, tree.Root(), out.c_str(), nullptr);
        // Checks made in the child would not reach the parent's test result, so the reasons go
        // through a file and the counts through the exit code.
        if (FILE* f = std::fopen(why.c_str(), "w")) {
            for (const RecoverTreeJob::FailedFile& failed : job.failedFiles) {
                std::fprintf(f, "%d %s\n", failed.systemError, FailureText(failed).c_str());
            }
            std::fclose(f);
        }
        ::_exit(r == 1 && job.result == kRecoverDone ? job.filesRecovered * 16 + job.filesFailed : 255);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    // An exit code has 8 bits: 3 recovered and 1 failed pack into 49, and 255 stands for a run
    // that did not finish as it should.
    EXPECT_EQ(WEXITSTATUS(status), 3 * 16 + 1);
    const auto listing = Listing(out);
    ASSERT_EQ(listing.size(), 5u);
    // The folder sorts before everything inside it, being the start of those paths, so it is the
    // first entry; the slash at its end is dropped.
    const std::string datedName = listing.begin()->substr(0, listing.begin()->size() - 1);
    const std::string dated = out + "/" + datedName;
    EXPECT_EQ(listing, (std::set<std::string>{datedName + "/", datedName + "/small1", datedName + "/huge.incomplete",
                                              datedName + "/huge_000.incomplete", datedName + "/small2"}));
    EXPECT_EQ(ReadFileBytes(dated + "/small1"), device.Bytes(1, 1000));
    EXPECT_EQ(ReadFileBytes(dated + "/small2"), device.Bytes(700, 1000));
    EXPECT_EQ(ReadFileBytes(dated + "/huge.incomplete"), device.Bytes(4, 1000)) << "a file of that name is kept";
    const std::string part = ReadFileBytes(dated + "/huge_000.incomplete");
    EXPECT_LE(part.size(), 100u * 1024u);
    // How much got in before the limit is left open, but it has to be an unbroken start of the
    // file.
    EXPECT_EQ(part, device.Bytes(10, part.size()));
    EXPECT_EQ(ReadFileBytes(why), std::to_string(EFBIG) +
                                      " write failed, error 112: File too large; the part written is kept as "
                                      "huge_000.incomplete\n");
}

// An 8-sector-cluster compressed file: a compressed unit, a sparse unit, a stored unit and a short tail.
TEST(CompressedFile, UnitsOfEveryClassComeBackExactly) {
    constexpr uint32_t spc = 8;
    constexpr uint64_t unit = 16 * spc * 512;
    PatternDevice device(4096);
    // 0x3FFF heads a stored chunk: 4096 bytes follow as they are. This fills the first 4096 places
    // of the unit.
    std::string compressed = std::string("\xFF\x3F", 2) + std::string(4096, 'P');
    // The literal is split before "abc" because a and b are hex digits and would be read as part
    // of \x08. The length of 8 is needed since more than the text up to a zero may count.
    compressed += std::string("\x05\xB0\x08" "abc\x03\x20", 8);
    // The chunks take 4106 bytes, so two clusters, 8192 bytes, hold them. The zeros behind them
    // act as an empty chunk header and end the unit.
    compressed.resize(2 * spc * 512, '\0');
    device.Put(10 * spc, compressed);
    Tree tree(0, spc);
    const int64_t size = 3 * unit + 5000;
    // A unit is 16 clusters. Two of data and a hole of 14 mean compressed, a hole of 16 means
    // zeros, 16 of data mean stored as is. The last two clusters have no hole behind them and are
    // copied as they are, up to the size.
    tree.File(tree.Root(), "c.dat", size,
              {{10, 2}, {kSparseRunStart, 14}, {kSparseRunStart, 16}, {100, 16}, {200, 2}}, kAttrCompressed);
    const TreeRun run = RunTree(tree, &device, ScratchDir("out"));
    ASSERT_EQ(run.recovered, 1);
    std::string expected = std::string(4096, 'P') + "abcabcabc";
    // What the chunks leave open in a unit reads as zeros, so the next unit starts at 65536
    // whatever the first one decoded to.
    expected.resize(unit, '\0');
    expected += std::string(unit, '\0');
    expected += device.Bytes(100 * spc, unit);
    expected += device.Bytes(200 * spc, 5000);
    const std::string got = ReadFileBytes(run.folder + "/c.dat");
    ASSERT_EQ(got.size(), expected.size());
    EXPECT_TRUE(got == expected);
}

TEST(CompressedFile, LargeClustersAndDamagedChunksFail) {
    PatternDevice device(4096);
    // 16 sectors make clusters of 8 KiB; NTFS compresses only with clusters up to 4 KiB, so such a
    // file is failed rather than decoded.
    Tree big(0, 16);
    big.File(big.Root(), "c", 100, {{1, 1}, {kSparseRunStart, 15}}, kAttrCompressed);
    EXPECT_EQ(RunTree(big, &device, ScratchDir("big")).failed, 1);

    device.Put(8, std::string("\xFF\xBF", 2));  // a chunk longer than the unit's data
    Tree bad(0, 1);
    // With one sector a cluster the unit is 8192 bytes, and its data is the single sector 8. The
    // header 0xBFFF claims a chunk of 4098 bytes, far more than those 512.
    bad.File(bad.Root(), "c", 8192, {{8, 1}, {kSparseRunStart, 15}}, kAttrCompressed);
    const TreeRun run = RunTree(bad, &device, ScratchDir("bad"));
    EXPECT_EQ(run.failed, 1);
    // The failed file still has its full length, with zeros for the chunk that could not be
    // decoded.
    EXPECT_EQ(ReadFileBytes(run.folder + "/c"), std::string(8192, '\0'));
}

// A file whose initialised size is below its size reads as zeros from there on, as NTFS gives it; the sectors that
// hold only such bytes fail every read, so touching one would fail the file.
struct InitializedCase {
    const char* name;
    int64_t size;
    std::vector<DataRun> runs;
    uint16_t attributes;
    // -1 stands for not known, and the file is then copied up to its size as if all of it were
    // initialised.
    int64_t initialized;
    std::vector<std::pair<uint64_t, uint64_t>> unreadable;  // first sector, count
    // A function, because the expected bytes come from the device, which exists only once the test
    // runs.
    std::function<std::string(PatternDevice&)> expected;
};

// Without this the test library would print the case as a dump of its raw bytes.
void PrintTo(const InitializedCase& c, std::ostream* os) { *os << c.name; }

class InitializedSize : public ::testing::TestWithParam<InitializedCase> {};

TEST_P(InitializedSize, BytesPastItAreZerosAndNeverRead) {
    const InitializedCase& c = GetParam();
    PatternDevice device(4096);
    // The compressed cases need clusters of 4 KiB and count from sector 0, so their tables write
    // cluster 100 as 100 * 8; the plain ones go through SectorOf.
    const uint32_t spc = (c.attributes & kAttrCompressed) != 0 ? 8 : kSpc;
    const int64_t cluster0 = (c.attributes & kAttrCompressed) != 0 ? 0 : kCluster0;
    if ((c.attributes & kAttrCompressed) != 0) {
        // One compressed unit of 4096 'P' and "abcabcabc", then zeros.
        std::string unit = std::string("\xFF\x3F", 2) + std::string(4096, 'P');
        unit += std::string("\x05\xB0\x08" "abc\x03\x20", 8);
        unit.resize(2 * spc * 512, '\0');
        device.Put(10 * spc, unit);
    }
    const std::string expected = c.expected(device);
    for (const auto& [first, count] : c.unreadable) device.AddBadSectors(first, count);
    Tree tree(cluster0, spc);
    CFileNode* file = tree.File(tree.Root(), "f", c.size, c.runs, c.attributes);
    // Set after File, which does not set it. The cast holds because File makes NTFS properties.
    static_cast<CNTFSFileProperties*>(file->GetProperties())->SetInitializedSize(c.initialized);
    Recorder recorder;
    const TreeRun run = RunTree(tree, &device, ScratchDir("out"), &recorder);
    // Doubles as the proof that nothing past the initialised size was read: one touched bad sector
    // would have failed the file.
    EXPECT_EQ(run.recovered, 1);
    // The zeros count as progress like copied bytes, so the total reaches the size whatever part
    // was really read.
    EXPECT_EQ(recorder.bytesDone, static_cast<uint64_t>(c.size));
    const std::string got = ReadFileBytes(run.folder + "/f");
    ASSERT_EQ(got.size(), expected.size());
    EXPECT_TRUE(got == expected);
}

constexpr uint64_t kUnit8 = 16 * 8 * 512;  // a compression unit of 4 KiB clusters

// The bad sectors start at the first one that holds no initialised byte. In PlainInsideASector
// 1500 bytes reach into the third sector of cluster 10, so that one is read and the one at + 3 is
// bad.
INSTANTIATE_TEST_SUITE_P(
    Modes, InitializedSize,
    ::testing::Values(
        InitializedCase{"PlainInsideASector", 3000, {{10, 2}, {40, 1}}, 0, 1500,
                        {{SectorOf(10) + 3, 1}, {SectorOf(40), 2}},
                        [](PatternDevice& d) { return d.Bytes(SectorOf(10), 1500) + std::string(1500, '\0'); }},
        InitializedCase{"PlainAtZero", 3000, {{10, 2}, {40, 1}}, 0, 0, {{SectorOf(10), 4}, {SectorOf(40), 2}},
                        [](PatternDevice&) { return std::string(3000, '\0'); }},
        InitializedCase{"PlainWholeFile", 3000, {{10, 2}, {40, 1}}, 0, 3000, {},
                        [](PatternDevice& d) { return d.Bytes(SectorOf(10), 2048) + d.Bytes(SectorOf(40), 952); }},
        InitializedCase{"PlainUnknown", 3000, {{10, 2}, {40, 1}}, 0, -1, {},
                        [](PatternDevice& d) { return d.Bytes(SectorOf(10), 2048) + d.Bytes(SectorOf(40), 952); }},
        InitializedCase{"SparseAfterTheHole", 4 * 1024, {{5, 1}, {kSparseRunStart, 2}, {20, 1}}, 0, 3500,
                        {{SectorOf(20) + 1, 1}},
                        [](PatternDevice& d) {
                            // 3500 less the 3072 bytes of the first cluster and the hole leaves
                            // 428 in cluster 20, all inside its first sector; 596 zeros fill the
                            // cluster.
                            return d.Bytes(SectorOf(5), 1024) + std::string(2048, '\0') + d.Bytes(SectorOf(20), 428) +
                                   std::string(596, '\0');
                        }},
        InitializedCase{"CompressedInsideAUnit", static_cast<int64_t>(2 * kUnit8 + 5000),
                        {{10, 2}, {kSparseRunStart, 14}, {100, 16}, {200, 2}}, kAttrCompressed, 4100,
                        {{100 * 8, 16 * 8}, {200 * 8, 2 * 8}},
                        [](PatternDevice&) {
                            // 4100 is 4 bytes into the second chunk. The unit has to be decoded
                            // whole and then cut, so "abcabcabc" ends at "abca".
                            std::string e = std::string(4096, 'P') + "abca";
                            e.resize(2 * kUnit8 + 5000, '\0');
                            return e;
                        }},
        InitializedCase{"CompressedInsideAStoredUnit", static_cast<int64_t>(2 * kUnit8 + 5000),
                        {{10, 2}, {kSparseRunStart, 14}, {100, 16}, {200, 2}}, kAttrCompressed,
                        static_cast<int64_t>(kUnit8 + 1000), {{100 * 8 + 2, 16 * 8 - 2}, {200 * 8, 2 * 8}},
                        [](PatternDevice& d) {
                            std::string e = std::string(4096, 'P') + "abcabcabc";
                            e.resize(kUnit8, '\0');
                            // The stored unit starts at 65536, so 1000 of its bytes are
                            // initialised. They lie in sectors 800 and 801, and from 802 on every
                            // read fails.
                            e += d.Bytes(100 * 8, 1000);
                            e.resize(2 * kUnit8 + 5000, '\0');
                            return e;
                        }}),
    [](const ::testing::TestParamInfo<InitializedCase>& info) { return std::string(info.param.name); });

// Stand-ins for the volume's readers, so the special modes run without an NTFS image.
const std::string kEfsStream = std::string("\x2C\x01\0\0\0\0\0\0", 8) + std::string(292, 'K');
// Gives the same 300 bytes for any file: 8 at the front and 292 times 'K'. The test can then put
// together the whole expected output itself.
velta::Result<std::vector<uint8_t>> FakeEfs(IStorageDevice*, CFileNode*) {
    return std::vector<uint8_t>(kEfsStream.begin(), kEfsStream.end());
}
// Serves as either reader. The outcome differs: an encrypted file falls back to a plain copy, a
// resident one fails.
velta::Result<std::vector<uint8_t>> NoValue(IStorageDevice*, CFileNode*) { return velta::ParseError::Corrupt; }
velta::Result<std::vector<uint8_t>> FakeResident(IStorageDevice*, CFileNode*) {
    const std::string value = "resident value";
    return std::vector<uint8_t>(value.begin(), value.end());
}

TEST(WithReaders, EncryptedFileBecomesABackupStream) {
    PatternDevice device(256);
    Tree tree(0, 1);
    tree.File(tree.Root(), "secret.doc.EFS", 3, {{9, 1}});  // an earlier file of that name stays as it was
    tree.File(tree.Root(), "secret.doc", 700, {{5, 2}}, kAttrEncrypted);
    Recorder recorder;
    // The readers go in as a pair, the one for resident values first and the one for the
    // encryption stream second.
    const TreeRun run = RunTree(tree, &device, ScratchDir("out"), &recorder, {nullptr, FakeEfs});
    ASSERT_EQ(run.recovered, 2);
    // The backup stream stores whole sectors of encrypted data, 1024 bytes for a size of 700. The
    // 324 beyond the size are taken back so that the progress still adds up to the files' sizes.
    EXPECT_EQ(recorder.bytesUndone, 1024u - 700u);
    // ".EFS" is added before the clash is looked for, so the number goes in front of it and not in
    // front of ".doc".
    EXPECT_EQ(Listing(run.folder), (std::set<std::string>{"secret.doc.EFS", "secret.doc_000.EFS"}));
    EXPECT_EQ(ReadFileBytes(run.folder + "/secret.doc.EFS"), device.Bytes(9, 3));
    const auto raw = BuildEfsRawHeader(static_cast<uint32_t>(kEfsStream.size()));
    const auto data = BuildEfsDataStreamHeader();
    const auto block = BuildEfsBlockHeader(0, 1024, 700);
    const std::string expected = std::string(raw.begin(), raw.end()) + kEfsStream +
                                 std::string(data.begin(), data.end()) + std::string(block.begin(), block.end()) +
                                 device.Bytes(5, 1024);
    EXPECT_TRUE(ReadFileBytes(run.folder + "/secret.doc_000.EFS") == expected);
}

TEST(WithReaders, EncryptedFileWithoutItsStreamIsCopiedAsItIs) {
    PatternDevice device(256);
    Tree tree(0, 1);
    tree.File(tree.Root(), "secret.doc", 700, {{5, 2}}, kAttrEncrypted);
    const TreeRun run = RunTree(tree, &device, ScratchDir("out"), nullptr, {nullptr, NoValue});
    ASSERT_EQ(run.recovered, 1);
    // No ".EFS" in the name and no headers: the bytes are still encrypted, cut at 700, and the
    // file counts as recovered.
    EXPECT_EQ(ReadFileBytes(run.folder + "/secret.doc"), device.Bytes(5, 700));
}

TEST(WithReaders, ResidentValueIsWrittenFromTheRecord) {
    PatternDevice device(64);
    Tree tree(0, 1);
    auto* p = CreateNTFSFileProperties();
    p->SetName("tiny.txt", 8);
    // 14 is the length of "resident value", so size and value agree.
    p->SetFileSize(14);
    p->SetCheckState(kCheckFull);
    CResidentNTFSDataRunList resident;
    // The fake reader ignores where the value lies, so this place need not exist on the 64-sector
    // device. What matters is that the list is a resident one, which sends the writer to the
    // reader.
    resident.SetResidentRun(40, 0x98);
    ASSERT_TRUE(p->SetRunList(&resident));
    tree.Add(tree.Root(), p);
    const TreeRun run = RunTree(tree, &device, ScratchDir("out"), nullptr, {FakeResident, nullptr});
    ASSERT_EQ(run.recovered, 1);
    EXPECT_EQ(ReadFileBytes(run.folder + "/tiny.txt"), "resident value");

    // No reader, or a value the reader cannot give: the file fails instead of coming back empty.
    EXPECT_EQ(RunTree(tree, &device, ScratchDir("none"), nullptr, {nullptr, nullptr}).failed, 1);
    EXPECT_EQ(RunTree(tree, &device, ScratchDir("unreadable"), nullptr, {NoValue, nullptr}).failed, 1);
}

TEST(TreeRecovery, FatAndRawFilesUseTheirOwnUnitsAndTimes) {
    PatternDevice device(512);
    CFileSystemNode* root = CreateFileSystemNode();
    // Sectors are 100 + cluster * 4, so the runs at 3 and 7 start at sectors 112 and 128, each
    // 2048 bytes long.
    root->SetGeometry(100, 4);
    auto* rp = CreateFATFileProperties();
    rp->SetName("root");
    rp->SetAttributes(kAttrDirectory);
    rp->SetCheckState(kCheckPartial);
    root->SetProperties(rp);
    auto* fat = CreateFATFileProperties();
    fat->SetName("DOC.TXT");
    fat->SetFileSize(3000);
    // The date holds 45 years after 1980, month 1 and day 1; the time holds 13 hours, 25 minutes
    // and 13 steps of two seconds, which make 26.
    fat->SetModificationTime(0x5A21, 0x6B2D);  // 2025-01-01 13:25:26 in the volume's local time
    fat->SetCheckState(kCheckFull);
    CFATDataRunList runs;
    runs.AddRun({3, 1});
    runs.AddRun({7, 1});
    ASSERT_TRUE(fat->TakeRunList(new CFATDataRunList(runs)));
    CFileNode* f = CreateFileNode();
    f->SetProperties(fat);
    root->AddChild(f);
    auto* raw = CreateRAWFileProperties();
    raw->SetName("carved.jpg");
    raw->SetFileSize(600);
    raw->SetCheckState(kCheckFull);
    CRAWDataRunList rawRuns;
    rawRuns.AppendRun(9, 2);
    // The compact list is made from rawRuns and given away through the unique_ptr, so the
    // properties own it from here on.
    raw->SetRuns(std::unique_ptr<CompactRunList>(MakeCompactRunList(&rawRuns)));
    CFileNode* r = CreateFileNode();
    r->SetProperties(raw);
    root->AddChild(r);

    RecoverTreeJob job;
    const std::string out = ScratchDir("out");
    ASSERT_EQ(RecoverCheckedTree(nullptr, &device, job, root, out.c_str(), nullptr), 1);
    EXPECT_EQ(job.filesRecovered, 2);
    EXPECT_EQ(ReadFileBytes(job.createdFolder + "/DOC.TXT"), device.Bytes(100 + 3 * 4, 2048) +
                                                                 device.Bytes(100 + 7 * 4, 3000 - 2048));
    // RAW units are clusters of the root's geometry; carved files have no times to give.
    EXPECT_EQ(ReadFileBytes(job.createdFolder + "/carved.jpg"), device.Bytes(100 + 9 * 4, 600));
    struct stat st{};
    ASSERT_EQ(::stat((job.createdFolder + "/DOC.TXT").c_str(), &st), 0);
    FILETIME ft = 0;
    fat->GetModificationTime(&ft);
    // Taken from the properties instead of a fixed number, because the local time turns into a
    // different moment in each time zone. The division drops the 100 ns steps, the subtraction
    // moves the start from 1601 to 1970.
    EXPECT_EQ(st.st_mtim.tv_sec, static_cast<time_t>(ft / 10000000ULL - 11644473600ULL));
    // Comes last because fat, read just above, hangs on a node of this tree.
    FreeFileTree(root);
}

TEST(SingleFile, WritesToThePathOnAWorkerAndNeverFollowsALink) {
    PatternDevice device(64);
    Tree tree(0, 1);
    CFileNode* f = tree.File(tree.Root(), "one", 700, {{3, 2}});
    const std::string dir = ScratchDir("single");
    RecoverFileJob job;
    Recorder recorder;
    int waits = 0;
    // Passes the work on to a real worker and counts the calls, so the test sees both that the
    // runner was used and that it was used once.
    const velta::JobRunner runner = [&](const std::function<void()>& work) {
        ++waits;
        velta::RunOnWorker(work);
    };
    EXPECT_TRUE(RecoverOneFile(&recorder, &device, job, f, (dir + "/chosen.bin").c_str(), true, runner));
    EXPECT_EQ(waits, 1);
    // The count alone would also fit a runner that did the work in place; the thread shows that it
    // really ran elsewhere.
    EXPECT_NE(recorder.fileThread, std::this_thread::get_id());
    EXPECT_EQ(job.result, kRecoverDone);
    EXPECT_EQ(recorder.filesDone, 1);
    EXPECT_EQ(ReadFileBytes(dir + "/chosen.bin"), device.Bytes(3, 700));
    // Again over the same path, here: emptied and rewritten.
    EXPECT_TRUE(RecoverOneFile(&recorder, &device, job, f, (dir + "/chosen.bin").c_str(), false, runner));
    // Still 1: with the flag false the runner is left alone and the file is written on this
    // thread.
    EXPECT_EQ(waits, 1);
    EXPECT_EQ(recorder.fileThread, std::this_thread::get_id());
    EXPECT_EQ(fs::file_size(dir + "/chosen.bin"), 700u);

    velta::test::WriteFileBytes(dir + "/victim", "keep me");
    // The chosen path is a link to a file with contents. Opening it in the usual way would empty
    // "victim", so the write has to be refused and both have to stay as they were.
    fs::create_symlink(dir + "/victim", dir + "/link");
    EXPECT_FALSE(RecoverOneFile(nullptr, &device, job, f, (dir + "/link").c_str(), true));
    EXPECT_EQ(job.result, kRecoverFailed);
    EXPECT_EQ(ReadFileBytes(dir + "/victim"), "keep me");
    EXPECT_TRUE(fs::is_symlink(dir + "/link"));

    // The direct call goes without a job or thread: no callback, the device, and the same geometry
    // as the tree's (0, 1).
    RecoveryContext ctx{nullptr, &device, 0, 1};
    EXPECT_EQ(WriteRecoveredFile(tree.Root()->GetFirstChild(), ctx, (dir + "/x").c_str()), kRecoverDone);
    EXPECT_EQ(WriteRecoveredFile(nullptr, ctx, (dir + "/y").c_str()), kRecoverFailed);
    EXPECT_EQ(WriteRecoveredFile(tree.Root(), ctx, (dir + "/z").c_str()), kRecoverFailed);  // a folder
}

// What a caller sees when no worker thread can be started: nothing written, nothing made.
TEST(Worker, ThreadThatCannotStartWritesNothing) {
    PatternDevice device(64);
    Tree tree(0, 1);
    CFileNode* f = tree.File(tree.Root(), "one", 700, {{3, 2}});
    const std::string dir = ScratchDir("nothread");
    // Throws what std::thread throws when the system has no thread to give. The caller has to turn
    // it into a plain failure; the exception may not get out.
    const velta::JobRunner cannotStart = [](const std::function<void()>&) {
        throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
    };
    RecoverFileJob fileJob;
    EXPECT_FALSE(RecoverOneFile(nullptr, &device, fileJob, f, (dir + "/one").c_str(), true, cannotStart));
    EXPECT_FALSE(fs::exists(dir + "/one"));

    RecoverTreeJob treeJob;
    // Filled beforehand to show that a run that never starts leaves the caller's buffer alone and
    // does not even clear it.
    char created[kCreatedFolderSize] = "untouched";
    EXPECT_EQ(RecoverCheckedTree(nullptr, &device, treeJob, tree.Root(), dir.c_str(), created, cannotStart), 0);
    EXPECT_STREQ(created, "untouched");
    EXPECT_EQ(treeJob.filesRecovered, 0);
    EXPECT_TRUE(Listing(dir).empty());
}

TEST(SingleFile, SizeBeyondRunsOrWithoutRuns) {
    PatternDevice device(64);
    Tree tree(0, 1);
    CFileNode* noRuns = tree.File(tree.Root(), "n", 10, {});
    const std::string dir = ScratchDir("single");
    RecoveryContext ctx{nullptr, &device, 0, 1};
    // A size of 10 and no runs means that the data cannot be found, so the file fails; only a size
    // of 0 makes a file without runs a good one.
    EXPECT_EQ(WriteRecoveredFile(noRuns, ctx, (dir + "/n").c_str()), kRecoverFailed);
    // Only files count, not the partly ticked root, and the count goes by the ticks: this file is
    // in it although it cannot be recovered.
    EXPECT_EQ(CountCheckedFiles(tree.Root()), 1);
}

}  // namespace
