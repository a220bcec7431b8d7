// A zlib image of a card whose slice file was overwritten in a few spots and whose middle slice was deleted: the
// image names the blocks it cannot give, recovery and carving count the files in them as damaged with the number of
// sectors written as zeros, and velta-probe image-read says how many sectors it could not decode.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "ImageTestSupport.h"
#include "engine/model/CFileNode.h"
#include "engine/model/IDataRunList.h"
#include "engine/model/IFileProperties.h"
#include "engine/volume/FileSystemOpeners.h"
#include "engine/writer/RecoveredFileWriter.h"
#include "storage/image/CImageFileDeviceWithDecompress.h"
#include "support/FixtureCache.h"

using namespace velta::test;

namespace {

struct CardFile {
    std::string path;
    uint64_t size = 0;
    std::string sha;
    uint64_t firstSector = 0;
    bool deleted = false;
    uint64_t Sectors() const { return (size + kSectorSize - 1) / kSectorSize; }
};

// Starts a new slice before each of the given blocks.
class SliceAtBlocks : public ICompressCallBack {
public:
    explicit SliceAtBlocks(std::set<uint64_t> blocks) : m_blocks(std::move(blocks)) {}
    int PumpMessages() override { return 0; }
    int IsCancelled() override { return 0; }
    void BlockDone(uint64_t block) override { m_next = block + 1; }
    void Begin(uint64_t, uint64_t) override {}
    void BlockWritten(uint32_t) override {}
    int IsNewSliceRequested() override { return m_blocks.count(m_next) != 0 ? 1 : 0; }

private:
    std::set<uint64_t> m_blocks;
    uint64_t m_next = 0;
};

// Overwrites 4 KiB (or half the block, when it is stored smaller) in the middle of block b's stored bytes, in the
// slice the header's table puts it in.
void OverwriteSpotOfBlock(const std::string& edi, uint32_t block) {
    const std::string index = ReadFileBytes(edi);
    uint32_t slice = 0, firstOfSlice = 0;
    while (block >= firstOfSlice + Le32At(index, 276 + 4 * slice)) firstOfSlice += Le32At(index, 276 + 4 * slice++);
    const uint32_t end = Le32At(index, 512 + 4 * block);
    const uint32_t start = block == firstOfSlice ? 0 : Le32At(index, 512 + 4 * (block - 1));
    const size_t spot = std::min<size_t>(4096, (end - start) / 2);
    const std::string path = edi.substr(0, edi.size() - 3) + "part" + std::to_string(slice) + ".edf";
    std::string bytes = ReadFileBytes(path);
    bytes.replace(kImageSliceLead + start + (end - start) / 2 - spot / 2, spot, NoiseBytes(spot, block));
    WriteFileBytes(path, bytes);
}

class DamagedCardImage : public ::testing::Test {
public:
    void SetUp() override {
        std::string why;
        const std::string folder = CachedFixture("make-text-card.sh", "", "text-card", why);
        ASSERT_FALSE(folder.empty()) << why;
        card = ReadFileBytes(folder + "/card.img");
        for (const auto& row : ReadManifest(folder + "/manifest")) {
            files.push_back({row[2], std::stoull(row[1]), row[3], std::stoull(row[4]), row[0] == "D"});
        }
        ASSERT_EQ(files.size(), 121u);
        work = ScratchDir("damaged-card");
        edi = work + "/card.edi";

        // Spots in the middle of three text files and of the picture, and one slice of a single block between.
        auto blockOf = [](uint64_t sector) { return static_cast<uint32_t>(sector / kImageBlockSectors); };
        const CardFile& picture = files.back();
        std::set<uint32_t> spots;
        for (size_t i : {20, 60, 100}) spots.insert(blockOf(files[i].firstSector + files[i].Sectors() / 2));
        spots.insert(blockOf(picture.firstSector + picture.Sectors() / 2));
        const uint32_t missing = blockOf(files[80].firstSector);
        ASSERT_EQ(spots.size(), 4u);
        ASSERT_EQ(spots.count(missing), 0u);
        ASSERT_GT(*spots.begin(), blockOf(files[0].firstSector)) << "the folders' block stays whole";

        MemoryDevice source(card);
        CCompressController controller;
        controller.SetSource(&source, "TEXTCARD", 0, source.GetTotalSectors(), kImageDefaultTracks);
        controller.SetMethod(kCompressZlib);
        controller.SetCompressor(CreateCompressor(kCompressZlib));
        controller.SetImagePath(edi.c_str());
        SliceAtBlocks slicing({missing, missing + 1});
        ASSERT_TRUE(controller.CreateDiskImage(&slicing)) << controller.GetError();
        ASSERT_EQ(Le32At(ReadFileBytes(edi), 268), 3u);
        for (uint32_t b : spots) OverwriteSpotOfBlock(edi, b);
        ASSERT_EQ(std::remove((work + "/card.part1.edf").c_str()), 0);

        lostBlocks = spots;
        lostBlocks.insert(missing);
        expected = card;
        for (uint32_t b : lostBlocks) expected.replace(b * kImageBlockBytes, kImageBlockBytes, kImageBlockBytes, '\0');
    }

    // The sectors of a file the image cannot give, counted in whole units of unitSectors (a recovery reads a file's
    // clusters whole).
    uint64_t LostSectorsOf(const CardFile& f, uint64_t unitSectors = 1) const {
        const uint64_t sectors = (f.Sectors() + unitSectors - 1) / unitSectors * unitSectors;
        uint64_t lost = 0;
        for (uint64_t s = f.firstSector; s < f.firstSector + sectors; ++s) lost += lostBlocks.count(s / kImageBlockSectors);
        return lost;
    }
    std::string Reason(uint64_t lost) const { return std::to_string(lost) + " unreadable sectors written as zeros"; }
    // What a recovery of f writes: its bytes, with zeros where the image lost them.
    std::string WrittenBytesOf(const CardFile& f) const { return expected.substr(f.firstSector * kSectorSize, f.size); }

    std::string card;
    std::string expected;  // the card with zeros in the blocks the image lost
    std::vector<CardFile> files;
    std::set<uint32_t> lostBlocks;
    std::string work;
    std::string edi;
};

// The sector where a file node's data start.
uint64_t FirstSectorOf(const CFileNode* node) {
    int64_t cluster0 = 0;
    uint32_t spc = 0;
    std::unique_ptr<IDataRunList> runs(node->GetProperties()->CreateDataRunList());
    if (!node->GetGeometry(&cluster0, &spc) || !runs || runs->GetRunCount() == 0) return 0;
    return static_cast<uint64_t>(cluster0 + runs->Runs()[0].start * spc);
}

}  // namespace

TEST_F(DamagedCardImage, RecoveryCountsTheFilesInLostBlocksAsDamagedWithTheirLostSectors) {
    CImageFileDeviceWithDecompress image(edi.c_str());
    ASSERT_TRUE(image.IsOpen());
    FileTreeHandle<CFileNode> tree;
    for (const FileSystemOpener& opener : FileSystemOpeners()) {
        const uint32_t type = opener.treeType(&image);
        if (type == kFsUnknown) continue;
        tree = std::move(opener.buildQuickTree(type, &image, nullptr, {}).root);
        break;
    }
    ASSERT_NE(tree, nullptr);
    static_cast<CFileSystemNode*>(tree.get())->ToggleCheck(tree.get(), false);
    RecoverTreeJob job;
    ASSERT_EQ(RecoverCheckedTree(nullptr, &image, job, tree.get(), (work + "/out").c_str(), nullptr), 1);

    // The tree of the deleted files: the 120 text files, in clusters of 8 sectors.
    std::map<uint64_t, const CardFile*> byFirstSector;
    std::map<std::string, std::string> failedWant;
    std::multiset<std::string> shasWant;
    for (const CardFile& f : files) {
        if (!f.deleted) continue;
        byFirstSector[f.firstSector] = &f;
        shasWant.insert(Sha256Bytes(WrittenBytesOf(f)));
        if (LostSectorsOf(f, 8) != 0) failedWant[f.path] = Reason(LostSectorsOf(f, 8));
    }
    ASSERT_GE(failedWant.size(), 5u) << "every lost block holds a file's data";
    std::map<std::string, std::string> failedGot;
    for (const RecoverTreeJob::FailedFile& failed : job.failedFiles) {
        const auto f = byFirstSector.find(FirstSectorOf(failed.node));
        ASSERT_NE(f, byFirstSector.end()) << failed.reason;
        failedGot[f->second->path] = failed.reason;
    }
    EXPECT_EQ(failedGot, failedWant);
    EXPECT_EQ(job.filesRecovered.load(), static_cast<int>(byFirstSector.size() - failedWant.size()));
    // Every file is written: the whole ones byte for byte, the damaged ones with zeros for the lost sectors only.
    std::multiset<std::string> shasGot;
    for (const auto& [path, sha] : Sha256Tree(job.createdFolder)) shasGot.insert(sha);
    EXPECT_TRUE(shasGot == shasWant);
}

TEST_F(DamagedCardImage, TheProbeSaysWhatTheImageCouldNotGive) {
    const uint64_t lostSectors = lostBlocks.size() * kImageBlockSectors;
    const std::string probe = "'" + ProbePath() + "' ";

    // image-read writes every sector in its place and fails, saying how many it could not decode.
    EXPECT_EQ(RunShell(probe + "image-read '" + edi + "' >'" + work + "/read.img' 2>'" + work + "/read.err'"), 1);
    const std::string err = ReadFileBytes(work + "/read.err");
    EXPECT_NE(err.find(std::to_string(lostSectors) + " sectors of " + edi + " could not be decoded"), std::string::npos)
        << err;
    // And which, as runs of whole blocks (neighbours joined), first sector to last.
    std::string runs;
    for (auto b = lostBlocks.begin(); b != lostBlocks.end();) {
        auto last = b;
        while (std::next(last) != lostBlocks.end() && *std::next(last) == *last + 1) ++last;
        if (!runs.empty()) runs += ", ";
        runs += std::to_string(uint64_t{*b} * kImageBlockSectors) + " to " +
                std::to_string(uint64_t{*last + 1} * kImageBlockSectors - 1);
        b = std::next(last);
    }
    EXPECT_NE(err.find("velta-probe: undecoded sectors " + runs + "\n"), std::string::npos) << err;
    EXPECT_TRUE(ReadFileBytes(work + "/read.img") == expected);

    size_t damagedDeleted = 0;
    for (const CardFile& f : files) damagedDeleted += f.deleted && LostSectorsOf(f) != 0 ? 1 : 0;
    std::string out;
    EXPECT_EQ(RunShell(probe + "recover '" + edi + "' '" + work + "/recovered' --deleted 2>/dev/null", &out), 1);
    EXPECT_NE(out.find("120 File are to be recovered, recovered " + std::to_string(120 - damagedDeleted) + "\n"),
              std::string::npos)
        << out;
    // Each damaged file is named with its reason.
    size_t namedDamaged = 0;
    std::istringstream recovered(out);
    for (std::string line; std::getline(recovered, line);) {
        if (line.rfind("failed\t", 0) == 0 && line.ends_with(" unreadable sectors written as zeros")) ++namedDamaged;
    }
    EXPECT_EQ(namedDamaged, damagedDeleted) << out;

    // The picture is carved at its whole length, with zeros for the block the image lost.
    const CardFile& picture = files.back();
    ASSERT_NE(LostSectorsOf(picture), 0u);
    EXPECT_EQ(RunShell(probe + "carve '" + edi + "' '" + work + "/carved' --types bmp 2>/dev/null", &out), 1);
    std::vector<std::string> failed;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("failed\t", 0) == 0 && line.find('\t', 7) != std::string::npos) failed.push_back(line.substr(line.rfind('\t') + 1));
    }
    EXPECT_EQ(failed, std::vector<std::string>{Reason(LostSectorsOf(picture))}) << out;
}
