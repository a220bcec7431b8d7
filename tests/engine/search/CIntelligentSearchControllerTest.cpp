// The deep-scan pass with mock searchers over memory devices: blocks, dropped and throwing searchers, cancel, each
// on one thread and with every searcher on a thread of its own.
#include "engine/search/CIntelligentSearchController.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <sstream>
#include <stdexcept>
#include <system_error>
#include <utility>

#include "engine/model/CFileNode.h"
#include "engine/model/EngineCallbacks.h"
#include "engine/model/CRawFileInfo.h"
#include "platform/Log.h"
#include "support/MemoryDevice.h"
#include "support/TestSupport.h"


namespace {

// Runs the search controller with mock searchers over memory devices and checks which blocks each
// searcher gets, what is reported and what happens on failure or cancel. A MockSearcher notes its
// calls in a Journal, which must outlive it because its destructor writes there too, and a
// RecordingCallback collects the progress, range and counters that the pass reports. The TEST_P
// cases run with one thread and with four, and a later test compares whole runs with different
// thread counts. Each searcher has a journal of its own, so the journals need no lock.
struct Journal {
    std::vector<std::pair<uint64_t, uint64_t>> blocks;
    int endSearches = 0;
    bool deleted = false;
    bool sawForeignBytes = false;
};

class MockSearcher : public IFileSystemSearchController {
public:
    explicit MockSearcher(Journal* journal, bool prepares = true) : m_journal(journal), m_prepares(prepares) {}
    ~MockSearcher() override { m_journal->deleted = true; }
    void SetDevice(IStorageDevice* device) override { m_device = device; }
    void SetStepSectors(int sectors) override { m_step = sectors; }
    void SetThreads(unsigned threads) override { threadsGiven = threads; }
    // Succeeds only if the step of 1000 sectors was set beforehand, so each pass that reaches
    // AnalyzeSectors also proves that order of calls.
    bool Prepare() override { return m_prepares && m_step == 1000; }
    void EndSearch() override { ++m_journal->endSearches; }
    bool AnalyzeSectors(uint64_t first, uint64_t count, SearchStats* stats) override {
        // Noted before anything can throw or fail, so a journal also lists the blocks on which its
        // searcher gave up.
        m_journal->blocks.emplace_back(first, count);
        if (logName != nullptr) ReleaseTrace("%s at %llu", logName, static_cast<unsigned long long>(first));
        // Work that makes this searcher lag behind the others when each has a thread.
        for (int i = 0; i < spin; ++i) m_sink.fetch_add(1, std::memory_order_relaxed);
        // Blocks are 1000 sectors, so throwAtBlock 1 means the block starting at sector 1000. The
        // counter below is not raised for it.
        if (throwAtBlock >= 0 && first == static_cast<uint64_t>(throwAtBlock) * 1000) throw std::runtime_error("bad block");
        if (readsBlock) {
            std::vector<uint8_t> block(count * 512);
            if (!m_device->ReadSectors(block.data(), first, count)) return false;
            for (uint64_t i = 0; i < count; ++i) {
                const uint8_t* sector = block.data() + i * 512;
                const bool zero = std::all_of(sector, sector + 512, [](uint8_t b) { return b == 0; });
                // A sector may be all zeros, as an unreadable one is, or carry the stamp of its
                // own number. Anything else came from another place on the device.
                if (!zero && !MemoryDevice::IsStamped(sector, first + i)) m_journal->sawForeignBytes = true;
            }
        }
        // Raised before the answer is worked out, so a block answered with false still counts.
        stats->At(counter) += 1;
        return answer && (falseAtBlock < 0 || first != static_cast<uint64_t>(falseAtBlock) * 1000);
    }
    void CollectPartitions(CandidateList&) override {}
    void SetRawFileInfoList(CRawFileInfoList* hits) override { this->hits = hits; }
    void Save(IRSData*) override {}
    void Load(IRSData*) override {}
    int GetType() override { return 1; }
    FileTreeHandle<CFileNode> BuildFileTree(CSearchedPartitionInfo*, IStorageDevice*, int, IDIRBuildCallback*) override {
        // Hands the tree out once and leaves null behind, so a second call builds nothing.
        return FileTreeHandle<CFileNode>(std::exchange(tree, nullptr));
    }
    bool SupportsFsType(int type) override { return type == supported; }

    int throwAtBlock = -1;
    int falseAtBlock = -1;
    const char* logName = nullptr;
    int spin = 0;
    SearchCounter counter = SearchCounter::kTotalFilesFound;
    bool readsBlock = false;
    bool answer = true;
    int supported = -1;
    CFileNode* tree = nullptr;  // handed to the first BuildFileTree
    CRawFileInfoList* hits = nullptr;
    unsigned threadsGiven = 0;

private:
    Journal* m_journal;
    bool m_prepares;
    IStorageDevice* m_device = nullptr;
    int m_step = 0;
    std::atomic<int> m_sink{0};
};

class RecordingCallback : public IIntelligentSearchCallback {
public:
    void SetProgress(uint64_t step) override {
        progress.push_back(step);
        // Published after the push, so another thread can learn how many reports there were
        // without touching the vector, which is not safe to read while it grows.
        reported.store(static_cast<int>(progress.size()));
    }
    void SetRange(uint64_t first, uint64_t last) override { range = {first, last}; }
    // Asked from a searcher's thread too: it reads the count the reporting thread publishes.
    bool IsCancelled() override { return cancelAfter >= 0 && reported.load() > cancelAfter; }
    void PumpMessages() override { ++pumps; }
    void GetStats(SearchStats*) override {}
    void SetStats(const SearchStats* in) override {
        lastTotal = in->At(SearchCounter::kTotalFilesFound);
        std::ostringstream line;
        // Every counter goes into one line of text, so the states of two runs can be compared as
        // strings.
        for (int64_t c : in->counters) line << c << ' ';
        shown.push_back(line.str());
    }

    std::vector<uint64_t> progress;
    std::atomic<int> reported{0};
    std::pair<uint64_t, uint64_t> range{99, 99};
    int cancelAfter = -1;
    int pumps = 0;
    int64_t lastTotal = 0;
    std::vector<std::string> shown;  // the counters at every SetStats
};

// One thread, or a thread for every searcher.
class IntelligentSearch : public testing::TestWithParam<unsigned> {};

// The log's lines without their time stamps.
std::string LogBody(const std::string& path) {
    // Lines of 20 characters or fewer are kept whole, since there is no full time stamp to cut
    // from them.
    std::istringstream in(velta::test::ReadFileBytes(path));
    std::string line, body;
    while (std::getline(in, line)) body += (line.size() > 20 ? line.substr(20) : line) + "\n";
    return body;
}

}  // namespace

TEST_P(IntelligentSearch, BlocksOfAThousandSectorsToEverySearcher) {
    MemoryDevice device = MemoryDevice::Stamped(2500);
    Journal a, b;
    auto* first = new MockSearcher(&a);
    auto* second = new MockSearcher(&b);
    CIntelligentSearchController search;
    search.SetThreads(GetParam());
    search.SetDevice(&device);
    search.AddController(first);
    search.AddController(second);
    RecordingCallback callback;
    ASSERT_TRUE(RunIntelligentSearch(&callback, &search));
    EXPECT_TRUE(search.IsDone());
    // 2500 sectors make two full blocks and a last one of 500, which must not be rounded up to
    // 1000.
    const std::vector<std::pair<uint64_t, uint64_t>> blocks = {{0, 1000}, {1000, 1000}, {2000, 500}};
    EXPECT_EQ(a.blocks, blocks);
    EXPECT_EQ(b.blocks, blocks);
    EXPECT_EQ(a.endSearches, 1);
    // The upper end is the number of blocks, 3, while the steps reported run from 0 to 2.
    EXPECT_EQ(callback.range, (std::pair<uint64_t, uint64_t>{0, 3}));
    EXPECT_EQ(callback.progress, (std::vector<uint64_t>{0, 1, 2}));
    EXPECT_EQ(callback.pumps, 3);
    // Two searchers each add one for each of the three blocks.
    EXPECT_EQ(callback.lastTotal, 6);
    // Searchers that passed Prepare still belong to the test after the pass.
    delete first;
    delete second;
}

TEST_P(IntelligentSearch, EmptyDeviceStillEndsTheSearchAndLogsZeros) {
    const std::string log = velta::test::ScratchDir("log") + "/scan.log";
    InitLog(log.c_str(), 2, 0);
    MemoryDevice device = MemoryDevice::Stamped(0);
    Journal a;
    auto* searcher = new MockSearcher(&a);
    CIntelligentSearchController search;
    search.SetThreads(GetParam());
    search.SetDevice(&device);
    search.AddController(searcher);
    // Also covers a pass without a callback.
    ASSERT_TRUE(RunIntelligentSearch(nullptr, &search));
    // The log has to be closed before it is read back, so that all its lines are in the file.
    CloseLog();
    EXPECT_TRUE(a.blocks.empty());
    EXPECT_EQ(a.endSearches, 1);
    const std::string text = velta::test::ReadFileBytes(log);
    const char* lines[] = {"---------------------------------", "Intelligent search result summary:", "FATBootRecords = 0",
                           "FATFolderParts = 0", "FATFolders = 0", "FilesIdentified = 0", "NTFSBootRecords = 0",
                           "NTFSFileRecords = 0", "TotalFilesFound = 0", "---------------------------------\r\n"};
    size_t at = 0;
    for (const char* line : lines) {
        // Each search starts where the previous line was found, which checks the order as well.
        // The last entry therefore matches the closing rule and not the opening one.
        at = text.find(line, at);
        ASSERT_NE(at, std::string::npos) << line;
    }
    delete searcher;
}

TEST_P(IntelligentSearch, SearcherThatFailsToPrepareIsDeletedAndThrowsLoseOneBlock) {
    MemoryDevice device = MemoryDevice::Stamped(3000);
    Journal dropped, thrower, after;
    // Not deleted at the end of the test: the controller does that when Prepare fails, and a
    // second delete would be an error.
    auto* bad = new MockSearcher(&dropped, false);
    auto* throwing = new MockSearcher(&thrower);
    throwing->throwAtBlock = 1;
    auto* last = new MockSearcher(&after);
    CIntelligentSearchController search;
    search.SetThreads(GetParam());
    search.SetDevice(&device);
    search.AddController(bad);
    // A null searcher is accepted here and does not show up in the list checked below.
    search.AddController(nullptr);
    search.AddController(throwing);
    search.AddController(last);
    RecordingCallback callback;
#ifdef VELTA_SEE_FAULTS
    // Builds that hunt for faults let a searcher's exception reach the caller of the pass.
    search.callback = &callback;
    // Calls the pass directly, since the exception is meant to come out of it. The block that
    // threw is neither reported nor given to the searcher after it.
    EXPECT_THROW(search.IntelligentSearchThread(), std::runtime_error);
    EXPECT_TRUE(dropped.deleted);
    EXPECT_EQ(search.controllers, (SearchControllerList{throwing, last}));
    EXPECT_EQ(after.blocks, (std::vector<std::pair<uint64_t, uint64_t>>{{0, 1000}}));
    EXPECT_EQ(callback.progress, (std::vector<uint64_t>{0}));
#else
    ASSERT_TRUE(RunIntelligentSearch(&callback, &search));
    EXPECT_TRUE(dropped.deleted);
    EXPECT_EQ(search.controllers, (SearchControllerList{throwing, last}));
    // The throwing searcher still gets block 2, and its journal has block 1 as well because the
    // mock notes a block before it throws.
    EXPECT_EQ(thrower.blocks.size(), 3u);
    // A throw ends block 1 for the searchers later in the list and keeps the block out of the
    // progress, but the pass goes on with block 2.
    EXPECT_EQ(after.blocks, (std::vector<std::pair<uint64_t, uint64_t>>{{0, 1000}, {2000, 1000}}));
    EXPECT_EQ(callback.progress, (std::vector<uint64_t>{0, 2}));
    EXPECT_EQ(after.endSearches, 1);
#endif
    delete throwing;
    delete last;
}

// The pass runs through the caller's runner, once, and is done when it returns.
TEST_P(IntelligentSearch, RunsThroughTheCallersRunner) {
    MemoryDevice device = MemoryDevice::Stamped(1500);
    Journal a;
    auto* searcher = new MockSearcher(&a);
    CIntelligentSearchController search;
    search.SetThreads(GetParam());
    search.SetDevice(&device);
    search.AddController(searcher);
    int runs = 0;
    // Runs the job on the calling thread, which is enough for the pass to complete.
    const velta::JobRunner inPlace = [&](const std::function<void()>& job) {
        ++runs;
        job();
    };
    ASSERT_TRUE(RunIntelligentSearch(nullptr, &search, inPlace));
    EXPECT_EQ(runs, 1);
    EXPECT_TRUE(search.IsDone());
    EXPECT_EQ(a.blocks.size(), 2u);
    // A runner that cannot start the job leaves the searchers untouched.
    Journal b;
    auto* untouched = new MockSearcher(&b);
    CIntelligentSearchController refused;
    refused.SetThreads(GetParam());
    refused.SetDevice(&device);
    refused.AddController(untouched);
    const velta::JobRunner noThread = [](const std::function<void()>&) {
        throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
    };
    // The runner's system_error comes back as a false result. Neither a block nor EndSearch
    // reaches the searcher.
    EXPECT_FALSE(RunIntelligentSearch(nullptr, &refused, noThread));
    EXPECT_TRUE(b.blocks.empty());
    EXPECT_EQ(b.endSearches, 0);
    delete searcher;
    delete untouched;
}

TEST_P(IntelligentSearch, CancelEndsTheLoopButEverySearcherStillEnds) {
    // Thirty blocks, well above the upper limit of 20 checked below, so a pass that ignored the
    // cancel would fail.
    MemoryDevice device = MemoryDevice::Stamped(30000);
    Journal a;
    auto* searcher = new MockSearcher(&a);
    CIntelligentSearchController search;
    search.SetThreads(GetParam());
    search.SetDevice(&device);
    search.AddController(searcher);
    RecordingCallback callback;
    callback.cancelAfter = 3;
    ASSERT_TRUE(RunIntelligentSearch(&callback, &search));
    if (GetParam() == 1) {
        // Steps 0 to 3 are reported, the count of 4 passes cancelAfter, and no fifth block is
        // searched.
        EXPECT_EQ(a.blocks.size(), 4u);
    } else {
        // The blocks loaded before the cancel was seen (at most the 16 that are ahead of the last report) are
        // still searched, in order, and no more.
        EXPECT_GE(a.blocks.size(), 4u);
        // The four blocks up to the cancel plus the 16 that may be ahead.
        EXPECT_LE(a.blocks.size(), 20u);
        for (size_t i = 0; i < a.blocks.size(); ++i) EXPECT_EQ(a.blocks[i].first, i * 1000);
    }
    // Holds for both thread counts: blocks finished after the cancel are reported too.
    EXPECT_EQ(callback.progress.size(), a.blocks.size());
    EXPECT_EQ(a.endSearches, 1);
    delete searcher;
}

// A block with an unreadable sector is read again piece by piece: the rest is the block's own, never the
// previous block's bytes.
TEST_P(IntelligentSearch, UnreadableSectorReadsAsZerosNotStaleBytes) {
    MemoryDevice device = MemoryDevice::Stamped(3000);
    // Sectors 1500 to 1502 lie inside the second block, so there are readable sectors on both
    // sides of them.
    device.AddBadSectors(1500, 3);
    Journal a;
    auto* searcher = new MockSearcher(&a);
    searcher->readsBlock = true;
    CIntelligentSearchController search;
    search.SetThreads(GetParam());
    search.SetDevice(&device);
    search.AddController(searcher);
    ASSERT_TRUE(RunIntelligentSearch(nullptr, &search));
    EXPECT_EQ(a.blocks.size(), 3u);
    EXPECT_FALSE(a.sawForeignBytes);
    delete searcher;
}

TEST(IntelligentSearchList, HitListForAllAndTreeByTheFirstSupportingSearcher) {
    Journal a, b, c;
    MockSearcher fat(&a), ntfs(&b), second(&c);
    fat.supported = 2;
    ntfs.supported = 3;
    second.supported = 3;
    CFileNode* marker = CreateFileNode();
    second.tree = marker;
    // The null entry checks that both list functions pass over it.
    SearchControllerList list = {&fat, nullptr, &ntfs, &second};
    CRawFileInfoList hits;
    SetRawFileInfoListForAll(list, &hits);
    EXPECT_EQ(fat.hits, &hits);
    EXPECT_EQ(second.hits, &hits);
    CSearchedPartitionInfo candidate;
    candidate.fileSystemType = 3;
    // The first searcher that accepts the type decides, also when it builds nothing.
    EXPECT_EQ(BuildFileTreeByFsType(list, &candidate, nullptr, 0, nullptr), nullptr);
    SearchControllerList later = {&fat, &second, &ntfs};
    EXPECT_EQ(BuildFileTreeByFsType(later, &candidate, nullptr, 0, nullptr).get(), marker);
    candidate.fileSystemType = 6;
    // None of the searchers supports type 6.
    EXPECT_EQ(BuildFileTreeByFsType(later, &candidate, nullptr, 0, nullptr), nullptr);
}

// Whatever the threads, the log has each block's lines in list order, and every SetStats shows the counters one
// thread would have had after that block, so they only grow.
TEST(IntelligentSearchThreads, LogCountersAndProgressAreThoseOfOneThread) {
    struct Run {
        std::string log;
        std::vector<std::string> shown;
        std::vector<uint64_t> progress;
    };
    const auto scan = [](unsigned threads) {
        const std::string log = velta::test::ScratchDir("threads-log-" + std::to_string(threads)) + "/scan.log";
        std::remove(log.c_str());
        InitLog(log.c_str(), 2, 0);
        // 60500 sectors give 61 blocks, the last one of 500 sectors.
        MemoryDevice device = MemoryDevice::Stamped(60500);
        Journal a, b, c;
        MockSearcher fast(&a), slow(&b), last(&c);
        fast.logName = "fast";
        fast.counter = SearchCounter::kFatBootRecords;
        slow.logName = "slow";
        // The middle searcher is the slow one, so with threads its neighbours run ahead and their
        // log lines would mix if they were written as they come.
        slow.spin = 5000;
        slow.counter = SearchCounter::kTotalFilesFound;
        last.logName = "last";
        last.counter = SearchCounter::kTotalFilesFound;
        // Block 7 is searched by all three but answered with false by the last, so it is missing
        // from the progress.
        last.falseAtBlock = 7;
        CIntelligentSearchController search;
        search.SetThreads(threads);
        search.SetDevice(&device);
        search.AddController(&fast);
        search.AddController(&slow);
        search.AddController(&last);
        RecordingCallback callback;
        EXPECT_TRUE(RunIntelligentSearch(&callback, &search));
        CloseLog();
        // The searchers are locals of this lambda, so the list is emptied before the controller is
        // destroyed.
        search.controllers.clear();
        return Run{LogBody(log), callback.shown, callback.progress};
    };
    const Run one = scan(1);
    ASSERT_EQ(one.progress.size(), 60u);  // 61 blocks, block 7 not reported
    EXPECT_NE(one.log.find("R fast at 0\nR slow at 0\nR last at 0\nR fast at 1000\n"), std::string::npos);
    // Once fewer threads than the three searchers, and once more.
    for (unsigned threads : {2u, 8u}) {
        const Run many = scan(threads);
        EXPECT_EQ(many.log, one.log) << threads;
        EXPECT_EQ(many.shown, one.shown) << threads;
        EXPECT_EQ(many.progress, one.progress) << threads;
    }
}

// A count set by the caller or by VELTA_SCAN_THREADS holds; without one a small device is scanned on one thread and
// a larger one on every processor.
TEST(IntelligentSearchThreads, ASmallDeviceIsScannedOnOneThreadUnlessACountIsSet) {
    // A value left in the environment would otherwise decide the counts expected below.
    unsetenv("VELTA_SCAN_THREADS");
    const unsigned processors = velta::WorkThreadCount();
    {
        CIntelligentSearchController search;
        EXPECT_EQ(search.ThreadsFor(0), 1u);
        // One block below the limit still means a single thread; the limit itself already takes
        // every processor.
        EXPECT_EQ(search.ThreadsFor(kThreadedPassMinBlocks - 1), 1u);
        EXPECT_EQ(search.ThreadsFor(kThreadedPassMinBlocks), processors);
        search.SetThreads(4);
        // The count that was set wins over the rule for small devices, even for a single block.
        EXPECT_EQ(search.ThreadsFor(1), 4u);
        EXPECT_EQ(search.ThreadsFor(kThreadedPassMinBlocks), 4u);
    }
    setenv("VELTA_SCAN_THREADS", "3", 1);
    {
        // A new controller, since the one above had a count set by SetThreads, which would hide
        // the variable.
        CIntelligentSearchController search;
        EXPECT_EQ(search.ThreadsFor(1), 3u);
    }
    // Removed again so that later tests in this process do not run with three threads.
    unsetenv("VELTA_SCAN_THREADS");

    // The pass hands its searchers the count it runs on.
    MemoryDevice device = MemoryDevice::Stamped(2500);
    // A 0 stands for leaving SetThreads out. The device has only three blocks, so that pass runs
    // on one thread and tells its searcher 1.
    for (unsigned set : {0u, 4u}) {
        Journal journal;
        auto* searcher = new MockSearcher(&journal);
        CIntelligentSearchController search;
        if (set != 0) search.SetThreads(set);
        search.SetDevice(&device);
        search.AddController(searcher);
        ASSERT_TRUE(search.IntelligentSearchThread());
        EXPECT_EQ(searcher->threadsGiven, set != 0 ? set : 1u);
        EXPECT_EQ(journal.blocks.size(), 3u);
        delete searcher;
    }
}

// Runs each TEST_P case with one thread and with four; the count becomes the end of the test's
// name, so a failure shows which of the two it was.
INSTANTIATE_TEST_SUITE_P(Threads, IntelligentSearch, testing::Values(1u, 4u),
                         [](const testing::TestParamInfo<unsigned>& info) { return std::to_string(info.param); });
