// A FAT32 card pulled out of its reader halfway: the deep scan, carving, recovery and imaging each end at once,
// keep what they had (the hits before, the files written before, an image that reaches as far as the card
// answered) and ask the card at most 64 times more.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <memory>
#include <string>
#include <vector>

#include "engine/model/CFileNode.h"
#include "engine/model/CRawFileInfo.h"
#include "engine/model/CScanSettings.h"
#include "engine/model/IDataRunList.h"
#include "engine/model/IFileProperties.h"
#include "engine/scanstate/searchers/DeepScanSearchers.h"
#include "engine/search/CIntelligentSearchController.h"
#include "engine/volume/FileSystemOpeners.h"
#include "engine/writer/RecoveredFileWriter.h"
#include "raw/RawTreeContext.h"
#include "storage/image/CCompressController.h"
#include "storage/image/CImageFileDeviceWithDecompress.h"
#include "support/FixtureCache.h"
#include "support/MemoryDevice.h"
#include "support/TestSupport.h"

using namespace velta::test;

namespace {

constexpr uint64_t kMostReadsAfterGone = 64;

// The card's bytes, and the files that were on it by first sector.
struct Card {
    std::string bytes;
    struct File {
        std::string path;
        uint64_t size;
        std::string sha;
        uint64_t Sectors() const { return (size + 511) / 512; }
    };
    std::map<uint64_t, File> files;
};

// The card in its reader, pulled out at a sector: every read that reaches it, and every read after, fails.
struct Reader {
    explicit Reader(const std::string& bytes) : device(bytes) {}
    void PullOut(uint64_t sector) {
        device.GoneFrom(sector);
        pulledAt = sector;
        readsBefore = device.reads.size();
    }
    // The reads asked after the one that found the card gone.
    uint64_t ReadsAfterGone() const {
        for (size_t i = readsBefore; i < device.reads.size(); ++i) {
            const auto& [first, count] = device.reads[i];
            if (first + count > pulledAt) return device.reads.size() - i - 1;
        }
        return 0;
    }
    MemoryDevice device;
    uint64_t pulledAt = 0;
    size_t readsBefore = 0;
};

FileTreeHandle<CFileNode> FatTree(IStorageDevice& device) {
    for (const FileSystemOpener& opener : FileSystemOpeners()) {
        const uint32_t type = opener.treeType(&device);
        if (type == kFsUnknown) continue;
        return std::move(opener.buildQuickTree(type, &device, nullptr, {}).root);
    }
    return nullptr;
}

// The sectors of a tree's files in the order a recovery walks them: depth first, in chain order.
void WalkedFileSectors(CFileNode* node, std::vector<uint64_t>& out) {
    for (CFileNode* child = node->GetFirstChild(); child != nullptr; child = child->GetNextSibling()) {
        if (child->IsDirectory()) {
            WalkedFileSectors(child, out);
            continue;
        }
        int64_t cluster0 = 0;
        uint32_t spc = 0;
        std::unique_ptr<IDataRunList> runs(child->GetProperties()->CreateDataRunList());
        if (!child->GetGeometry(&cluster0, &spc) || !runs || runs->GetRunCount() == 0) continue;
        out.push_back(static_cast<uint64_t>(cluster0 + runs->Runs()[0].start * spc));
    }
}

// Ticks every file of the tree.
void TickAll(CFileNode* root) { static_cast<CFileSystemNode*>(root)->ToggleCheck(root, false); }

struct Recovered {
    int walked = 0;
    int recovered = 0;
    int failed = 0;
    std::map<std::string, std::string> written;  // sha256 by path below the dated folder
};

Recovered RecoverAll(CFileNode* root, IStorageDevice& device, const std::string& out) {
    TickAll(root);
    RecoverTreeJob job;
    Recovered r;
    r.walked = RecoverCheckedTree(nullptr, &device, job, root, out.c_str(), nullptr);
    r.recovered = job.filesRecovered.load();
    r.failed = job.filesFailed.load();
    if (r.walked == 1) r.written = Sha256Tree(job.createdFolder);
    return r;
}

// A deep scan into hits; the RAW hits' start sectors and sizes, in order.
std::vector<std::pair<uint64_t, uint64_t>> DeepScan(IStorageDevice& device, bool rawOnly, unsigned threads, CRawFileInfoList& hits) {
    GetScanSettings()->rawOnly = rawOnly ? 1 : 0;
    CIntelligentSearchController search;
    search.SetDevice(&device);
    search.SetThreads(threads);
    DeepScanSearcherChoice choice;
    choice.rawOnly = rawOnly;
    AddDeepScanSearchers(search.controllers, choice);
    SetRawFileInfoListForAll(search.controllers, &hits);
    EXPECT_TRUE(RunIntelligentSearch(nullptr, &search));
    for (IFileSystemSearchController* c : search.controllers) delete c;
    *GetScanSettings() = CScanSettings();
    std::vector<std::pair<uint64_t, uint64_t>> found;
    for (const CRawFileInfo* hit : hits.hits) found.emplace_back(hit->startSector, hit->size);
    std::sort(found.begin(), found.end());
    return found;
}

class PulledOutCard : public ::testing::Test {
public:
    void SetUp() override {
        std::string why;
        const std::string folder = CachedFixture("make-pulled-card.sh", "", "pulled-card", why);
        ASSERT_FALSE(folder.empty()) << why;
        card.bytes = ReadFileBytes(folder + "/card.img");
        for (const auto& row : ReadManifest(folder + "/manifest")) {
            card.files[std::stoull(row[4])] = {row[2], std::stoull(row[1]), row[3]};
        }
        // Halfway through the big file between the two sets of pictures.
        for (const auto& [sector, file] : card.files) {
            if (file.path == "Middle/big.bin") goneFrom = sector + 2048;
        }
        ASSERT_NE(goneFrom, 0u);
        work = ScratchDir("pulled-card");
    }

    // The first sectors and sizes of the pictures that lie wholly before sector.
    std::vector<std::pair<uint64_t, uint64_t>> PicturesBefore(uint64_t sector) const {
        std::vector<std::pair<uint64_t, uint64_t>> out;
        for (const auto& [first, file] : card.files) {
            if (file.path.ends_with(".jpg") && first + file.Sectors() <= sector) out.emplace_back(first, file.size);
        }
        return out;
    }

    Card card;
    uint64_t goneFrom = 0;
    std::string work;
};

// Recovers every file of tree with the card pulled out in the middle of the file at walk index pulledIn: the files
// the walk meets before are whole, that one failed, and nothing after it is written.
void ExpectRecoveryEndsInThePulledFile(PulledOutCard& t, Reader& reader, CFileNode* tree, size_t pulledIn,
                                       const std::string& out) {
    std::vector<uint64_t> walk;
    WalkedFileSectors(tree, walk);
    ASSERT_LT(pulledIn, walk.size());
    reader.PullOut(walk[pulledIn] + t.card.files.at(walk[pulledIn]).Sectors() / 2);
    // Every read that reaches the point finds the card gone: the walk's files until one lies past it are read.
    size_t before = 0;
    while (before < walk.size() && walk[before] + t.card.files.at(walk[before]).Sectors() <= reader.pulledAt) ++before;
    const Recovered r = RecoverAll(tree, reader.device, out);
    EXPECT_EQ(r.walked, 1);
    EXPECT_EQ(r.recovered, static_cast<int>(before));
    EXPECT_EQ(r.failed, 1) << "the file being written when the card went";
    EXPECT_EQ(r.written.size(), before + 1) << "nothing is written after it";
    std::multiset<std::string> written;
    for (const auto& [path, sha] : r.written) written.insert(sha);
    for (size_t i = 0; i < before; ++i) {
        const Card::File& file = t.card.files.at(walk[i]);
        EXPECT_EQ(written.count(file.sha), 1u) << file.path << " is not whole";
    }
}

struct JobRun {
    const char* name;
    std::function<void(PulledOutCard& t, Reader& reader)> run;
};

TEST_F(PulledOutCard, EveryJobEndsKeepsWhatItHadAndAsksTheCardAtMost64TimesMore) {
    const std::vector<JobRun> jobs = {
        {"deep scan", [](PulledOutCard& t, Reader& reader) {
             reader.PullOut(t.goneFrom);
             CRawFileInfoList hits;
             EXPECT_EQ(DeepScan(reader.device, false, 1, hits), t.PicturesBefore(t.goneFrom))
                 << "the hits before the card went, measured, and none after";
         }},
        {"deep scan on threads", [](PulledOutCard& t, Reader& reader) {
             reader.PullOut(t.goneFrom);
             CRawFileInfoList hits;
             EXPECT_EQ(DeepScan(reader.device, false, 4, hits), t.PicturesBefore(t.goneFrom));
         }},
        {"carving, pulled out while the files are written", [](PulledOutCard& t, Reader& reader) {
             CRawFileInfoList hits;
             EXPECT_EQ(DeepScan(reader.device, true, 1, hits).size(), 8u);
             RawTreeContext context;
             FileTreeHandle<CFileNode> raw = StartRAWTreeBuild(nullptr, nullptr, &context, &reader.device, &hits.iterator, 0);
             ASSERT_NE(raw, nullptr);
             // The carved files are written last found first: the card goes in the first one.
             ExpectRecoveryEndsInThePulledFile(t, reader, raw.get(), 0, t.work + "/carved");
         }},
        {"recovery of the card's deleted files", [](PulledOutCard& t, Reader& reader) {
             FileTreeHandle<CFileNode> tree = FatTree(reader.device);
             ASSERT_NE(tree, nullptr);
             // The walk meets the four pictures before the big file, whose middle is the test's point.
             ExpectRecoveryEndsInThePulledFile(t, reader, tree.get(), 4, t.work + "/recovered");
             EXPECT_EQ(reader.pulledAt, t.goneFrom) << "the walk's fifth file is not the big one";
         }},
        {"imaging", [](PulledOutCard& t, Reader& reader) {
             reader.PullOut(t.goneFrom);
             const std::string edi = t.work + "/card.edi";
             CCompressController controller;
             controller.SetSource(&reader.device, "CARD", 0, reader.device.GetTotalSectors(), kImageDefaultTracks);
             controller.SetCompressor(CreateCompressor(kCompressZlib));
             controller.SetMethod(kCompressZlib);
             controller.SetImagePath(edi.c_str());
             controller.SetThreadCount(4);
             EXPECT_TRUE(controller.CreateDiskImage(nullptr)) << controller.GetError();
             const uint64_t blocks = t.goneFrom / kImageBlockSectors;
             EXPECT_EQ(controller.GetGoneAtSector(), blocks * kImageBlockSectors);
             EXPECT_EQ(controller.GetBlocksWritten(), blocks);
             EXPECT_EQ(controller.GetUnreadableSectors(), 0u) << "the block the card went in is not in the image";
             // The image says how far it reaches and reads back exactly the card's sectors up to there.
             CImageFileDeviceWithDecompress image(edi.c_str());
             EXPECT_TRUE(image.IsOpen() && image.VerifySliceFiles());
             EXPECT_EQ(image.GetTotalSectors(), blocks * kImageBlockSectors);
             // Every sector it holds is the card's; a read that runs past its end names the sectors it cannot give.
             const uint64_t held = blocks * kImageBlockSectors;
             std::string back(held * kSectorSize, '\x5a');
             std::vector<SectorRun> unreadable;
             EXPECT_TRUE(image.ReadSectorsNotingUnreadable(back.data(), 0, held, unreadable));
             EXPECT_TRUE(unreadable.empty());
             EXPECT_TRUE(back == t.card.bytes.substr(0, back.size())) << "the image differs from the card";
             std::string tail(8 * kSectorSize, '\x5a');
             EXPECT_TRUE(image.ReadSectorsNotingUnreadable(tail.data(), held - 4, 8, unreadable));
             EXPECT_EQ(unreadable, (std::vector<SectorRun>{{held, 4}}));
             EXPECT_TRUE(tail == t.card.bytes.substr((held - 4) * kSectorSize, 4 * kSectorSize) + std::string(4 * kSectorSize, '\0'));
         }},
    };
    for (const JobRun& job : jobs) {
        SCOPED_TRACE(job.name);
        Reader reader(card.bytes);
        job.run(*this, reader);
        EXPECT_TRUE(reader.device.GoneAtSector().has_value()) << "the job never reached the pulled-out part";
        EXPECT_LE(reader.ReadsAfterGone(), kMostReadsAfterGone);
    }
}

}  // namespace
