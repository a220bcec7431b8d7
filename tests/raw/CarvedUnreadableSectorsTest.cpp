// Carved files that hold unreadable sectors: the length walks see those sectors as zeros, so a file whose walk still
// reaches its end is listed at its length and recovered with zeros in their place, counted as a damaged file.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "CarvingFixtures.h"
#include "engine/model/CFileNode.h"
#include "engine/model/IDataRunList.h"
#include "engine/model/IFileProperties.h"
#include "engine/search/CIntelligentSearchController.h"
#include "engine/writer/RecoveredFileWriter.h"
#include "raw/CRAWSearchController.h"
#include "raw/RawTreeContext.h"
#include "support/BadSectorReads.h"
#include "support/FailingDiskFile.h"
#include "support/MemoryDevice.h"
#include "support/TestSupport.h"

using velta::test::CarvingSample;

namespace {

void Scan(IStorageDevice& device, CRawFileInfoList& list) {
    CIntelligentSearchController search;
    search.SetDevice(&device);
    search.AddController(new CRAWSearchController);
    SetRawFileInfoListForAll(search.controllers, &list);
    ASSERT_TRUE(RunIntelligentSearch(nullptr, &search));
    for (IFileSystemSearchController* c : search.controllers) delete c;
}

struct Carved {
    int64_t size;
    std::string path;  // below the recovered folder
};

// The tree's files by start sector.
std::map<uint64_t, Carved> TreeFiles(const CFileNode* root) {
    std::map<uint64_t, Carved> out;
    for (const CFileNode* type = root->GetFirstChild(); type != nullptr; type = type->GetNextSibling()) {
        for (const CFileNode* file = type->GetFirstChild(); file != nullptr; file = file->GetNextSibling()) {
            std::unique_ptr<IDataRunList> runs(file->GetProperties()->CreateDataRunList());
            out[static_cast<uint64_t>(runs->Runs()[0].start)] = {
                file->GetProperties()->GetFileSize(),
                std::string(type->GetProperties()->GetName()) + "/" + file->GetProperties()->GetName()};
        }
    }
    return out;
}

struct Laid {
    const char* sample;
    uint64_t sector;
    std::vector<uint64_t> badInside;  // sectors of the file that cannot be read
};

}  // namespace

// A JPEG with four unreadable sectors in its scan data and an MP4 with one in its media data are listed at their
// whole length; recovered, they hold zeros there and are counted as damaged. An untouched JPEG stays whole.
TEST(CarvedUnreadableSectors, FilesWhoseWalkReachesTheirEndAreListedAndRecoveredWithZeros) {
    const std::vector<Laid> laid = {{"photo-wide.jpg", 100, {90, 91, 92, 93}},
                                    {"clip.mp4", 3000, {150}},
                                    {"photo-plasma.jpg", 9000, {}}};
    std::string image(12000 * 512, '\0');
    std::map<uint64_t, std::string> originals;
    for (const Laid& l : laid) {
        const std::string bytes = CarvingSample(l.sample);
        ASSERT_FALSE(bytes.empty()) << l.sample;
        image.replace(l.sector * 512, bytes.size(), bytes);
        originals[l.sector] = bytes;
    }
    MemoryDevice device(image);
    std::vector<uint64_t> bad;
    for (const Laid& l : laid) {
        for (uint64_t s : l.badInside) {
            ASSERT_LT(s * 512 + 512, originals[l.sector].size()) << l.sample;
            bad.push_back(l.sector + s);
            device.AddBadSectors(l.sector + s, 1);
        }
    }
    CRawFileInfoList hits;
    Scan(device, hits);

    device.reads.clear();
    RawTreeContext context;
    FileTreeHandle<> root = BuildRAWTree(&context, &device, &hits.iterator, nullptr, nullptr);
    ASSERT_NE(root, nullptr);
    EXPECT_LE(velta::test::MostReadsOf(device, bad), 2u) << "by the tree build";
    const std::map<uint64_t, Carved> files = TreeFiles(root.get());
    for (const Laid& l : laid) {
        ASSERT_TRUE(files.count(l.sector)) << l.sample;
        EXPECT_EQ(files.at(l.sector).size, static_cast<int64_t>(originals[l.sector].size())) << l.sample;
    }

    device.reads.clear();
    static_cast<CFileSystemNode*>(root.get())->ToggleCheck(root.get(), false);
    RecoverTreeJob job;
    ASSERT_EQ(RecoverCheckedTree(nullptr, &device, job, root.get(), velta::test::ScratchDir("out").c_str(), nullptr), 1);
    EXPECT_LE(velta::test::MostReadsOf(device, bad), 2u) << "by the recovery";
    EXPECT_EQ(job.filesFailed.load(), 2);
    for (const Laid& l : laid) {
        std::string expected = originals[l.sector];
        for (uint64_t s : l.badInside) std::fill_n(expected.begin() + static_cast<std::ptrdiff_t>(s * 512), 512, '\0');
        EXPECT_TRUE(velta::test::ReadFileBytes(job.createdFolder + "/" + files.at(l.sector).path) == expected) << l.sample;
    }
}

// velta-probe carve over a failing disk names each file it wrote with zeros, with the reason the log gives, beside
// the count, so a script can tell the damaged files from the whole ones.
TEST(CarvedUnreadableSectors, TheProbeNamesEachFileWrittenWithZeros) {
    const std::string skip = velta::test::FailingDiskSkipReason();
    if (!skip.empty()) GTEST_SKIP() << skip;
    const std::string damaged = CarvingSample("photo-wide.jpg");
    const std::string whole = CarvingSample("photo-plasma.jpg");
    ASSERT_FALSE(damaged.empty());
    ASSERT_FALSE(whole.empty());
    constexpr uint64_t kDamagedAt = 100, kBadInside = 90, kWholeAt = 3000;
    ASSERT_LT(kBadInside * 512 + 512, damaged.size());
    std::string image(6000 * 512, '\0');
    image.replace(kDamagedAt * 512, damaged.size(), damaged);
    image.replace(kWholeAt * 512, whole.size(), whole);
    const std::string dir = velta::test::ScratchDir("carve-failing");
    velta::test::WriteFileBytes(dir + "/card.img", image);
    velta::test::FailingDiskFile card(dir, dir + "/card.img", {{kDamagedAt + kBadInside, 1}});
    ASSERT_FALSE(card.Path().empty()) << card.Error();

    std::string carve;
    EXPECT_EQ(velta::test::RunShell(velta::test::ProbePath() + " carve '" + card.Path() + "' '" + dir +
                                        "/out' --types jpg 2>/dev/null",
                                    &carve),
              1);
    std::map<uint64_t, std::string> pathByStart;
    for (const velta::test::CarvedFile& c : velta::test::ParseCarvedFiles(carve)) pathByStart[c.startSector] = c.path;
    ASSERT_TRUE(pathByStart.count(kDamagedAt) && pathByStart.count(kWholeAt)) << carve;
    std::vector<std::string> named;
    std::istringstream lines(carve);
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("failed\t", 0) == 0 && line.find('\t', 7) != std::string::npos) named.push_back(line);
    }
    EXPECT_EQ(named, std::vector<std::string>{"failed\t" + pathByStart[kDamagedAt] +
                                              "\t1 unreadable sectors written as zeros"})
        << carve;
    EXPECT_NE(carve.find("\nfailed\t1\n"), std::string::npos) << carve;
    std::string expected = damaged;
    std::fill_n(expected.begin() + static_cast<std::ptrdiff_t>(kBadInside * 512), 512, '\0');
    EXPECT_TRUE(velta::test::ReadFileBytes(pathByStart[kDamagedAt]) == expected);
    EXPECT_TRUE(velta::test::ReadFileBytes(pathByStart[kWholeAt]) == whole);
}
