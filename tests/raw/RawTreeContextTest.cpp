// The "Raw Files" tree: type folders, groups of 300, hits in used clusters, caps and the device end.
#include "raw/RawTreeContext.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>

#include "CarvingFixtures.h"
#include "engine/model/CClusterUseBitMap.h"
#include "engine/model/CFileNode.h"
#include "engine/model/CRAWFileProperties.h"
#include "engine/model/CScanSettings.h"
#include "engine/model/EngineCallbacks.h"
#include "engine/model/IDataRunList.h"
#include "engine/model/CRawFileInfo.h"
#include "raw/RawAnalyserRegistry.h"
#include "support/MemoryDevice.h"
#include "support/ParamName.h"

using velta::test::CarvingSample;

namespace {

std::string Name(const CFileNode* node) { return node->GetProperties()->GetName(); }

// Follows the sibling links of the direct children in the order the tree holds them. Tests read
// newest-first order straight from this vector, so it must not be sorted.
std::vector<const CFileNode*> Children(const CFileNode* node) {
    std::vector<const CFileNode*> out;
    for (const CFileNode* c = node->GetFirstChild(); c != nullptr; c = c->GetNextSibling()) out.push_back(c);
    return out;
}

std::vector<std::string> ChildNames(const CFileNode* node) {
    std::vector<std::string> out;
    for (const CFileNode* c : Children(node)) out.push_back(Name(c));
    return out;
}

// A device that is only a size: it holds no bytes, so every read fails.
class SizeOnlyDevice : public MemoryDevice {
public:
    explicit SizeOnlyDevice(uint64_t sectors) : MemoryDevice(std::string()) { ClaimSectors(sectors); }
};

// Measures every hit at a fixed length.
class FixedLengthAnalyser : public IRawFileAnalyser {
public:
    FixedLengthAnalyser(int code, uint64_t length) : m_length(length) { typeCode = code; }
    // Succeeds without touching the device, so it works over SizeOnlyDevice, whose reads fail.
    bool DetermineLength(CRawFileInfo& hit, IStorageDevice*) override {
        hit.size = m_length;
        return true;
    }
    bool Identify(SectorBytes, CRawFileInfo&) override { return false; }

private:
    uint64_t m_length;
};

// Marks the half-open range [first, end) as used: with (100, 200), sector 150 is used while 50 and
// 250 are free.
class UsedSectors : public IIsClusterUsed {
public:
    UsedSectors(int64_t first, int64_t end) : m_first(first), m_end(end) {}
    bool IsClusterUsed(int64_t sector) override { return sector >= m_first && sector < m_end; }

private:
    int64_t m_first, m_end;
};

class RecordingCallback : public IDIRBuildCallback {
public:
    int BeginStep(const char* text, int total) override {
        stepText = text;
        this->total = total;
        return 0;
    }
    // Adds first and compares afterwards, so the call that reaches cancelAfter reports the cancel
    // itself: with cancelAfter = 4 and steps of one, the fourth call does.
    int Advance(int n) override {
        advanced += n;
        return advanced >= cancelAfter ? kCallbackCancelled : kCallbackContinue;
    }
    int SetPos(int) override { return 0; }
    int EndStep() override { return ++ended, 0; }
    int IsCancelled() override { return 0; }

    std::string stepText;
    int total = -1;
    int advanced = 0;
    int ended = 0;
    int cancelAfter = INT32_MAX;
};

// The scan settings and the analyser registry are global. SetUp() keeps a copy of the settings and
// TearDown() puts it back, so a test may change them freely.
class RawTree : public ::testing::Test {
protected:
    void SetUp() override {
        m_saved = *GetScanSettings();
        RefreshRawAnalyserRegistry(GetRawAnalyserRegistry(), &GetScanSettings()->selectedRawTypes);
    }
    void TearDown() override {
        *GetScanSettings() = m_saved;
        m_root.reset();
    }

    // type picks the folder and code the analyser; 0xFFFF stands for no analyser. A size of 0
    // leaves the length to be measured. The hit is handed to m_hits and not deleted here.
    void AddHit(uint64_t sector, uint32_t type, uint64_t size, uint16_t code) {
        auto* hit = new CRawFileInfo;
        hit->startSector = sector;
        hit->typeCode = type;
        hit->size = size;
        hit->analyserCode = code;
        m_hits.Add(hit);
    }

    // The tree belongs to m_root, so the returned pointer is good until the next Build() or
    // TearDown(). ctx ends with this call, hence the tests read the tree after its context is
    // gone.
    CFileNode* Build(IStorageDevice& device, IIsClusterUsed* map = nullptr, IDIRBuildCallback* callback = nullptr,
                     int threaded = 0) {
        RawTreeContext ctx;
        m_root = StartRAWTreeBuild(callback, map, &ctx, &device, &m_hits.iterator, threaded);
        return m_root.get();
    }

    CScanSettings m_saved;
    CRawFileInfoList m_hits;
    FileTreeHandle<> m_root;
};

struct GroupCase {
    int files;
    std::vector<std::string> groups;  // newest first; empty when the files lie in the type folder itself
};

class RawTreeGroups : public RawTree, public ::testing::WithParamInterface<GroupCase> {};

}  // namespace

TEST_P(RawTreeGroups, GroupsOf300NewestFirst) {
    const GroupCase& c = GetParam();
    for (int i = 0; i < c.files; ++i) AddHit(10 + static_cast<uint64_t>(i), 40, 512, 40);
    SizeOnlyDevice device(100000);
    RecordingCallback callback;
    CFileNode* root = Build(device, nullptr, &callback, 1);
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(Name(root), "Raw Files");
    EXPECT_EQ(root->GetFileSystemType(), 6u);
    EXPECT_EQ(root->GetProperties()->GetAttributes(), 0x10);
    EXPECT_EQ(root->GetProperties()->GetStateFlags(), kStateUnsortedBelow);
    EXPECT_EQ(callback.stepText, "Building RAW file tree.");
    EXPECT_EQ(callback.total, c.files);
    EXPECT_EQ(callback.advanced, c.files);
    ASSERT_EQ(ChildNames(root), std::vector<std::string>{"JPEG Graphics file"});
    const CFileNode* folder = root->GetFirstChild();
    if (c.groups.empty()) {
        EXPECT_EQ(Children(folder).size(), static_cast<size_t>(c.files));
        // Pads the number to three digits: 7 gets two zeros in front, FILE007.JPG, and 299 gets
        // none. std::min keeps 3 - size from wrapping below zero. The newest file comes first, so
        // it carries the highest number.
        EXPECT_EQ(Name(folder->GetFirstChild()), "FILE" + std::to_string(c.files).insert(0, 3 - std::min<size_t>(3, std::to_string(c.files).size()), '0') + ".JPG");
        return;
    }
    EXPECT_EQ(ChildNames(folder), c.groups);
    size_t total = 0;
    for (const CFileNode* group : Children(folder)) total += Children(group).size();
    EXPECT_EQ(total, static_cast<size_t>(c.files));
    // The last group is the oldest, 1-300, and is full in every grouped case because groups start
    // at 300 files. Inside it the order is newest first as well.
    const std::vector<const CFileNode*> first = Children(Children(folder).back());
    EXPECT_EQ(first.size(), 300u);
    EXPECT_EQ(Name(first.front()), "FILE300.JPG");
    EXPECT_EQ(Name(first.back()), "FILE001.JPG");
    // Numbers run on across groups instead of restarting: with 650 files the newest group opens
    // with FILE650.JPG.
    EXPECT_EQ(Name(Children(folder).front()->GetFirstChild()), "FILE" + std::to_string(c.files) + ".JPG");
}

// The cases sit around the limit: 299 files stay flat, 300 make one full group, and 301 open a
// second group holding a single file, named 301-301.
INSTANTIATE_TEST_SUITE_P(Counts, RawTreeGroups,
                         ::testing::Values(GroupCase{7, {}}, GroupCase{299, {}}, GroupCase{300, {"1-300"}},
                                           GroupCase{301, {"301-301", "1-300"}}, GroupCase{600, {"301-600", "1-300"}},
                                           GroupCase{650, {"601-650", "301-600", "1-300"}}),
                         [](const auto& info) { return std::to_string(info.param.files) + "_files"; });

TEST_F(RawTree, UsedClustersUnselectedTypesAndCustomHitsAreLeftOut) {
    AddHit(50, 40, 1000, 40);
    AddHit(150, 40, 1000, 40);    // in a used cluster
    AddHit(250, 40, 0, 0xFFFF);   // no analyser
    AddHit(260, 1000, 700, 0xFFFF);  // a custom signature: never selected
    AddHit(270, 2500, 700, 40);   // a type code outside the table
    AddHit(280, 84, 700, 84);     // ZIP, not selected here
    GetScanSettings()->selectedRawTypes = {40, 50};
    SizeOnlyDevice device(100000);
    UsedSectors map(100, 200);
    RecordingCallback callback;
    CFileNode* root = Build(device, &map, &callback);
    ASSERT_NE(root, nullptr);
    // Six hits less the one in the used cluster. The map is applied before counting, while the
    // other four unwanted hits are counted and dropped during the build.
    EXPECT_EQ(callback.total, 5);
    ASSERT_EQ(ChildNames(root), std::vector<std::string>{"JPEG Graphics file"});
    const CFileNode* file = root->GetFirstChild()->GetFirstChild();
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->GetNextSibling(), nullptr);
    EXPECT_EQ(Name(file), "FILE001.JPG");
    EXPECT_EQ(file->GetProperties()->GetFileSize(), 1000);
    EXPECT_EQ(file->GetProperties()->GetAttributes(), 0x20);
    std::unique_ptr<IDataRunList> runs(file->GetProperties()->CreateDataRunList());
    ASSERT_NE(runs, nullptr);
    ASSERT_EQ(runs->GetRunCount(), 1u);
    EXPECT_EQ(runs->Runs()[0].start, 50);
    // 1000 bytes need two sectors of 512, rounded up, though the file size above stays 1000.
    EXPECT_EQ(runs->Runs()[0].count, 2);
}

TEST_F(RawTree, MeasuredLengthsAreCappedExceptForVideosAndNeverPassTheDeviceEnd) {
    RawAnalyserList& registry = GetRawAnalyserRegistry();
    // Replaces the real analysers, which would have to read the device. Type 40 gets none, as both
    // its hits come with a length.
    registry.clear();
    registry.push_back(std::make_unique<FixedLengthAnalyser>(84, 600000000));
    registry.push_back(std::make_unique<FixedLengthAnalyser>(50, 600000000));
    GetScanSettings()->selectedRawTypes = {84, 50, 40};
    AddHit(8, 84, 0, 84);
    AddHit(2000000, 50, 0, 50);
    AddHit(3000000, 40, 900000000, 40);  // a length found by the scan is kept, above the maximum too
    AddHit(5000000 - 4, 40, 10000, 40);  // but never past the device's last sector
    SizeOnlyDevice device(5000000);
    CFileNode* root = Build(device);
    ASSERT_NE(root, nullptr);
    std::map<std::string, std::set<int64_t>> sizes;
    for (const CFileNode* folder : Children(root)) {
        for (const CFileNode* file : Children(folder)) sizes[Name(folder)].insert(file->GetProperties()->GetFileSize());
    }
    // 600000000 is cut to 500 * 1024 * 1024 = 524288000. The MP4 keeps its full length: 1171875
    // sectors from 2000000 end at 3171875, inside the device.
    EXPECT_EQ(sizes["Zip compression file"], (std::set<int64_t>{524288000}));
    EXPECT_EQ(sizes["MP4 Multimedia file"], (std::set<int64_t>{600000000}));
    // The second JPEG starts four sectors before the end, so 10000 bytes shrink to 4 * 512 = 2048.
    // The first ends near sector 4757813 and keeps its length.
    EXPECT_EQ(sizes["JPEG Graphics file"], (std::set<int64_t>{900000000, 2048}));
    // Measured lengths are for the tree only: the hits keep theirs.
    EXPECT_EQ(m_hits.hits[0]->size, 0u);
    EXPECT_EQ(m_hits.hits[1]->size, 0u);
}

TEST_F(RawTree, NothingWhenRawFilesAreNotAskedFor) {
    // The hit below would pass otherwise, so the null result comes from this setting; there is no
    // empty root either.
    GetScanSettings()->recoverRaw = 0;
    AddHit(8, 40, 512, 40);
    SizeOnlyDevice device(100);
    EXPECT_EQ(Build(device), nullptr);
}

TEST_F(RawTree, CancelKeepsWhatWasBuilt) {
    for (int i = 0; i < 10; ++i) AddHit(10 + static_cast<uint64_t>(i), 40, 512, 40);
    SizeOnlyDevice device(1000);
    RecordingCallback callback;
    callback.cancelAfter = 4;
    CFileNode* root = Build(device, nullptr, &callback);
    ASSERT_NE(root, nullptr);
    // The file whose Advance() reported the cancel is still in the tree, so four of the ten
    // remain.
    EXPECT_EQ(Children(root->GetFirstChild()).size(), 4u);
    EXPECT_EQ(callback.ended, 1);
}

// The hits a scan leaves without a length are measured over the device by the analyser that found them.
TEST_F(RawTree, MeasuresPendingHitsOverTheDevice) {
    const std::string jpeg = CarvingSample("photo-noise.jpg");
    const std::string mov = CarvingSample("clip.mov");
    ASSERT_FALSE(jpeg.empty() || mov.empty());
    std::string image(4000 * 512, '\0');
    // Overwrites as many bytes as it inserts, so the image keeps its size. The JPEG has to fit
    // into the 984 sectors before the movie, or the next line would overwrite its end.
    image.replace(16 * 512, jpeg.size(), jpeg);
    image.replace(1000 * 512, mov.size(), mov);
    MemoryDevice device(image);
    AddHit(16, 40, 0, 40);
    AddHit(1000, 48, 0, 48);
    CFileNode* root = Build(device);
    ASSERT_NE(root, nullptr);
    // Folders are newest first too: the movie's hit came second, yet its folder leads.
    EXPECT_EQ(ChildNames(root), (std::vector<std::string>{"MOV Multimedia file", "JPEG Graphics file"}));
    EXPECT_EQ(root->GetFirstChild()->GetFirstChild()->GetProperties()->GetFileSize(), static_cast<int64_t>(mov.size()));
    EXPECT_EQ(Name(root->GetFirstChild()->GetFirstChild()), "FILE001.MOV");
    EXPECT_EQ(Children(root)[1]->GetFirstChild()->GetProperties()->GetFileSize(), static_cast<int64_t>(jpeg.size()));
}

// A partition's "Raw Files" branch: hits in clusters its files use (and outside its data area) stay out.
TEST_F(RawTree, PartitionBranchLeavesOutClustersOfLiveFiles) {
    // Bits count from the lowest, one per cluster. The data area starts at sector 100 with 64
    // clusters of 8 sectors, so it covers sectors 100 to 611.
    uint32_t bitmap[2] = {0b1100, 0};  // clusters 2 and 3 used
    CClusterUseBitMap map(bitmap, 100, 8, 64);
    AddHit(50, 40, 700, 40);           // before the data area
    AddHit(100 + 2 * 8, 40, 700, 40);  // in a used cluster
    // Sector 129 is inside cluster 3, (129 - 100) / 8 = 3, so a hit need not start a cluster to be
    // left out.
    AddHit(100 + 3 * 8 + 5, 40, 700, 40);
    AddHit(100 + 1 * 8, 40, 700, 40);
    AddHit(100 + 70 * 8, 40, 700, 40);  // past the last cluster
    SizeOnlyDevice device(100000);
    RecordingCallback callback;
    CFileNode* root = Build(device, &map, &callback);
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(callback.total, 1);
    const std::vector<const CFileNode*> files = Children(root->GetFirstChild());
    ASSERT_EQ(files.size(), 1u);
    std::unique_ptr<IDataRunList> runs(files[0]->GetProperties()->CreateDataRunList());
    // The run start is counted from the device's first sector, not from the data area, where it
    // would be 8.
    EXPECT_EQ(runs->Runs()[0].start, 108);
}
