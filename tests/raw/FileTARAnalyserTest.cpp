// The tar analyser on the headers GNU tar writes beyond plain ustar: sparse members and their extension blocks,
// pax extended headers, a base-256 and a pax size for a member of 9 GiB; tar itself says where each archive ends.
// An archive longer than the scan's ring is walked once as the ring moves on.
#include "raw/analysers/FileTARAnalyser.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "CarvingFixtures.h"
#include "engine/model/CFileNode.h"
#include "engine/model/CScanSettings.h"
#include "engine/model/IDataRunList.h"
#include "engine/model/IFileProperties.h"
#include "engine/model/RawFileType.h"
#include "raw/CRAWSearchController.h"
#include "raw/RawTreeContext.h"
#include "raw/SectorWindowReader.h"
#include "storage/device/CBufferStorageDevice.h"
#include "support/MemoryDevice.h"
#include "support/ParamName.h"
#include "support/TestSupport.h"

using velta::test::Measured;
using velta::test::RunShell;
using velta::test::ScratchDir;

namespace {

const velta::test::SampleFamily kTarSamples{"make-carving-tar-samples.sh", "carving-tar-samples",
                                            {"tar", "truncate", "python3"}};

std::string TarSamplesDir() { return velta::test::FamilySamplesDir(kTarSamples); }
std::string TarSample(const std::string& name) { return velta::test::FamilySample(kTarSamples, name); }

Measured Measure(MemoryDevice& device, const std::string& bytes) {
    const std::unique_ptr<IRawFileAnalyser> analyser = velta::test::OnlyAnalyserForType(kRawTypeTar);
    if (!analyser) return {};
    return velta::test::MeasureFirstHit(*analyser, device, bytes);
}

Measured Measure(const std::string& bytes) {
    MemoryDevice device(bytes);
    return Measure(device, bytes);
}

// Where tar reads the archive's first zero block: the carve ends after it and the second one.
uint64_t TarEndBytes(const std::string& path) {
    std::string listing;
    EXPECT_EQ(RunShell("tar -tvR -f " + path + " | awk '/Block of NULs/ { sub(\":\", \"\", $2); print $2 }'", &listing), 0);
    if (listing.empty()) {
        ADD_FAILURE() << "tar names no end block in " << path;
        return 0;
    }
    return (std::stoull(listing) + 2) * 512;
}

// Bytes that follow a file on a disk: no signature, not zero.
std::string After(size_t n) {
    std::string s(n, '\0');
    uint32_t x = 4711;
    for (char& c : s) {
        x = x * 1103515245u + 12345u;
        c = static_cast<char>((x >> 16) | 1);
    }
    return s;
}

// The largest carved length raised for a test, and put back after it.
class MaxRawFileSize {
public:
    explicit MaxRawFileSize(int64_t bytes) : m_saved(GetScanSettings()->maxRawFileSize) {
        GetScanSettings()->maxRawFileSize = bytes;
    }
    ~MaxRawFileSize() { GetScanSettings()->maxRawFileSize = m_saved; }

private:
    int64_t m_saved;
};

struct RingGrowth {
    uint64_t size = 0;   // the length the walk came to; 0: none
    uint64_t stops = 0;  // the times it ran out of bytes and went on later
};

// The walk of the hit at the start of bytes over a ring that gains a block at a time, going on after each block
// from where it stood, as the scan walks an archive longer than its ring.
RingGrowth WalkAsTheRingGrows(std::string bytes, uint64_t blockSectors) {
    const std::unique_ptr<IRawFileAnalyser> analyser = velta::test::OnlyAnalyserForType(kRawTypeTar);
    if (!analyser) return {};
    RawWindowLease lease(RawWindowLease::Mode::Wait);
    const uint64_t blockBytes = blockSectors * 512;
    bytes += After((blockBytes - bytes.size() % blockBytes) % blockBytes);
    const uint64_t blocks = bytes.size() / blockBytes;
    CBufferStorageDevice ring;
    EXPECT_TRUE(ring.Setup(0, static_cast<uint32_t>(blockSectors), blocks));
    CRawFileInfo hit;
    EXPECT_TRUE(analyser->Identify(SectorBytes(reinterpret_cast<const uint8_t*>(bytes.data()), 512), hit));
    RawLengthWalk walk;
    RingGrowth growth;
    for (uint64_t b = 0; b < blocks; ++b) {
        ring.AppendBlock(bytes.data() + b * blockBytes);
        const uint64_t before = walk.at;
        const RawWalkOutcome outcome = analyser->WalkLength(hit, &ring, walk);
        if (outcome != RawWalkOutcome::OutOfBytes) {
            growth.size = outcome == RawWalkOutcome::Measured ? hit.size : 0;
            return growth;
        }
        EXPECT_GE(walk.at, before);
        ++growth.stops;
    }
    return growth;
}

class GnuTarArchives : public ::testing::TestWithParam<const char*> {};

}  // namespace

// Each archive is measured to where tar reads its end, and tar reads the same members back from the carved bytes.
TEST_P(GnuTarArchives, MeasuredWhereTarEndsThem) {
    const std::string name = GetParam();
    const std::string file = TarSample(name);
    ASSERT_FALSE(file.empty());
    const std::string original = TarSamplesDir() + "/" + name;
    const uint64_t end = TarEndBytes(original);
    const Measured m = Measure(file + After(3000));
    ASSERT_TRUE(m.identified);
    EXPECT_EQ(m.typeCode, static_cast<uint32_t>(kRawTypeTar));
    ASSERT_EQ(m.size, end);
    const std::string dir = ScratchDir("tar-gnu-" + velta::test::CaseName(name));
    velta::test::WriteFileBytes(dir + "/carved.tar", file.substr(0, m.size));
    ASSERT_EQ(RunShell("rm -rf " + dir + "/a " + dir + "/b && mkdir -p " + dir + "/a " + dir + "/b && tar xf " + original +
                       " -C " + dir + "/a && tar xf " + dir + "/carved.tar -C " + dir + "/b"), 0);
    EXPECT_EQ(RunShell("diff -r " + dir + "/a " + dir + "/b"), 0);
}

// A walk that ran out of bytes goes on from where it stood: over a ring that gains a block at a time, of one sector
// (every place a walk can stop: inside extension chains, pax records and long names) or of more, it ends where one
// walk over the whole archive does.
TEST_P(GnuTarArchives, AWalkGoingOnAsTheRingGrowsEndsWhereOneWalkDoes) {
    const std::string name = GetParam();
    const std::string file = TarSample(name);
    ASSERT_FALSE(file.empty());
    const uint64_t end = TarEndBytes(TarSamplesDir() + "/" + name);
    for (const uint64_t blockSectors : {1u, 7u, 1000u}) {
        const RingGrowth walked = WalkAsTheRingGrows(file + After(3000), blockSectors);
        EXPECT_EQ(walked.size, end) << blockSectors;
        if (blockSectors == 1) {
            EXPECT_GT(walked.stops, end / 512 / 4);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Tar, GnuTarArchives,
                         ::testing::Values("sparse-gnu.tar", "sparse-gnu-one-extension.tar", "sparse-pax.tar",
                                           "long-names-pax.tar", "folders-gnu.tar"),
                         [](const auto& info) { return velta::test::CaseName(info.param); });

// The archives laid on an image between other bytes, carved by the probe: each comes back as tar wrote it up to
// its end blocks.
TEST(TarCarve, GnuTarArchivesBackFromAnImage) {
    const std::string samples = TarSamplesDir();
    ASSERT_FALSE(samples.empty());
    const std::string dir = ScratchDir("tar-carve");
    ASSERT_EQ(velta::test::LayCarvingImage(samples, dir, "--copies 2 --seed 73"), 0);
    const std::vector<velta::test::LaidSample> originals = velta::test::ReadLaidSamples(dir + "/manifest.tsv");
    ASSERT_EQ(originals.size(), 10u);
    std::string out;
    ASSERT_EQ(RunShell(velta::test::ProbePath() + " carve " + dir + "/image.img " + dir + "/out --types 73 2>/dev/null", &out), 0);
    std::map<uint64_t, velta::test::CarvedFile> byOffset;
    for (const velta::test::CarvedFile& c : velta::test::ParseCarvedFiles(out)) byOffset[c.startSector * 512] = c;
    for (const velta::test::LaidSample& o : originals) {
        const auto it = byOffset.find(o.offset);
        ASSERT_NE(it, byOffset.end()) << o.name << " at " << o.offset << " was not carved";
        const std::string original = velta::test::ReadFileBytes(samples + "/" + o.name);
        const std::string carved = velta::test::ReadFileBytes(it->second.path);
        EXPECT_EQ(carved.size(), TarEndBytes(samples + "/" + o.name)) << o.name;
        EXPECT_EQ(carved, original.substr(0, carved.size())) << o.name;
    }
}

namespace {

struct BigMemberCase {
    const char* head;  // the header blocks tar wrote for a member of 9 GiB
};

class BigMembers : public ::testing::TestWithParam<BigMemberCase> {};

}  // namespace

// A member of 9 GiB: GNU format gives its size in base-256, pax in a "size" record over a size field of 0. Over a
// device holding the header blocks and then zeros (the member's data and the end blocks), the walk ends where tar
// ends the same bytes; under the default largest carved length the archive gets no length.
TEST_P(BigMembers, SizedAsTarReadsThem) {
    const std::string head = TarSample(std::string("headers/") + GetParam().head);
    ASSERT_FALSE(head.empty());
    constexpr uint64_t kMember = 9ull << 30;
    const uint64_t archiveBytes = head.size() + kMember + 1024;
    const std::string dir = ScratchDir("tar-big");
    velta::test::WriteFileBytes(dir + "/big.tar", head);
    ASSERT_EQ(RunShell("truncate -s " + std::to_string(archiveBytes) + " " + dir + "/big.tar"), 0);
    ASSERT_EQ(TarEndBytes(dir + "/big.tar"), archiveBytes);
    MemoryDevice device(head);
    device.PadWithZeros(archiveBytes / 512);
    {
        const MaxRawFileSize raised(int64_t{16} << 30);
        const Measured m = Measure(device, head);
        ASSERT_TRUE(m.identified);
        EXPECT_EQ(m.size, archiveBytes);
        EXPECT_LE(m.readCalls, 8u);
    }
    EXPECT_EQ(Measure(device, head).size, 0u);
}

INSTANTIATE_TEST_SUITE_P(Tar, BigMembers, ::testing::Values(BigMemberCase{"big-gnu.head"}, BigMemberCase{"big-pax.head"}),
                         [](const auto& info) { return velta::test::CaseName(info.param.head); });

namespace {

// A header block with its checksum: name, type flag, size field (12 bytes), and bytes put at offsets.
std::string TarHeader(char type, const std::string& size, std::initializer_list<std::pair<size_t, std::string>> put = {}) {
    std::string h(512, '\0');
    h.replace(0, 8, "file.bin");
    h.replace(124, size.size(), size);
    h[156] = type;
    h.replace(257, 8, std::string("ustar  \0", 8));
    for (const auto& [at, bytes] : put) h.replace(at, bytes.size(), bytes);
    h.replace(148, 8, 8, ' ');
    unsigned sum = 0;
    for (const char c : h) sum += static_cast<uint8_t>(c);
    char field[8];
    std::snprintf(field, sizeof field, "%06o", sum);
    h.replace(148, 7, field, 7);
    return h;
}
std::string Block(const std::string& bytes) {
    std::string b = bytes;
    b.resize((b.size() + 511) / 512 * 512, '\0');
    return b;
}
const std::string kZeroBlock(512, '\0');
const std::string kData(1024, 'd');  // two blocks of member data

struct EdgeCase {
    const char* name;
    std::function<std::string()> bytes;
    uint64_t size;  // 0: no length
};

class TarHeaderEdges : public ::testing::TestWithParam<EdgeCase> {};

}  // namespace

// Over the device, and going on block after block of a growing ring.
TEST_P(TarHeaderEdges, Measured) {
    const EdgeCase& c = GetParam();
    const Measured m = Measure(c.bytes());
    ASSERT_TRUE(m.identified);
    EXPECT_EQ(m.size, c.size);
    EXPECT_EQ(WalkAsTheRingGrows(c.bytes(), 1).size, c.size);
}

INSTANTIATE_TEST_SUITE_P(
    Tar, TarHeaderEdges,
    ::testing::Values(
        // Base-256 sizes that fit here: a member of 1024 bytes.
        EdgeCase{"Base256Size", [] { return TarHeader('0', std::string("\x80\0\0\0\0\0\0\0\0\0\x04\0", 12)) + kData +
                                            kZeroBlock + kZeroBlock + After(600); },
                 512 + 1024 + 1024},
        // A negative base-256 number is no size: tar rejects the header, and the walk ends before it.
        EdgeCase{"NegativeBase256EndsTheWalk",
                 [] { return TarHeader('0', "00000002000") + kData + TarHeader('0', std::string(12, '\xFF')) + kData +
                             After(600); },
                 512 + 1024},
        // The pax size replaces the next header's field, for that member only.
        EdgeCase{"PaxSizeForTheNextMemberOnly",
                 [] { return TarHeader('x', "00000000014") + Block("12 size=512\n") + TarHeader('0', "00000000000") +
                             std::string(512, 'd') + TarHeader('0', "00000002000") + kData + kZeroBlock + kZeroBlock +
                             After(600); },
                 512 * 4 + 512 + 1024 + 1024},
        // A size record that is not a number leaves the field as it stands, as do records after a broken one.
        EdgeCase{"PaxSizeNotANumber",
                 [] { return TarHeader('x', "00000000014") + Block("12 size=5x2\n") + TarHeader('0', "00000002000") +
                             kData + kZeroBlock + kZeroBlock + After(600); },
                 512 * 3 + 1024 + 1024},
        EdgeCase{"PaxRecordsAfterABrokenOne",
                 [] { return TarHeader('x', "00000000026") + Block("99 path=a\n12 size=512\n") + TarHeader('0', "00000002000") +
                             kData + kZeroBlock + kZeroBlock + After(600); },
                 512 * 3 + 1024 + 1024},
        // Extension blocks chained by their own flag, then the stored data the size field counts.
        EdgeCase{"SparseExtensionChain",
                 [] {
                     std::string ext1(512, '\0'), ext2(512, '\0');
                     ext1[504] = 1;
                     return TarHeader('S', "00000002000", {{482, "\x01"}}) + ext1 + ext2 + kData + kZeroBlock +
                            kZeroBlock + After(600);
                 },
                 512 * 3 + 1024 + 1024},
        // A chain of extension blocks that runs off the device: no length.
        EdgeCase{"SparseExtensionsPastTheDevice",
                 [] {
                     std::string ext(512, '\0');
                     ext[504] = 1;
                     return TarHeader('S', "00000002000", {{482, "\x01"}}) + ext + ext + ext;
                 },
                 0}),
    [](const auto& info) { return velta::test::CaseName(info.param.name); });

namespace {

// Blocks of 100 sectors: the scan's ring then spans 1 MB, less than the archives laid here.
constexpr uint64_t kSmallBlock = 100;

// The tar hits of a scan of the device in small blocks, lengths measured by that many threads.
void ScanInSmallBlocks(MemoryDevice& device, CRawFileInfoList& hits, unsigned threads) {
    CRAWSearchController controller;
    controller.SetDevice(&device);
    controller.SetStepSectors(static_cast<int>(kSmallBlock));
    controller.SetThreads(threads);
    controller.SetRawFileInfoList(&hits);
    ASSERT_TRUE(controller.Prepare());
    const uint64_t total = device.GetTotalSectors();
    for (uint64_t first = 0; first < total; first += kSmallBlock) {
        ASSERT_TRUE(controller.AnalyzeSectors(first, std::min(kSmallBlock, total - first), nullptr));
    }
    controller.EndSearch();
}

// The carved lengths of the "Raw Files" tree, by start sector.
std::map<uint64_t, int64_t> TreeLengths(IStorageDevice& device, CRawFileInfoList& hits) {
    RawTreeContext ctx;
    FileTreeHandle<> root = BuildRAWTree(&ctx, &device, &hits.iterator, nullptr, nullptr);
    std::map<uint64_t, int64_t> out;
    if (root == nullptr) return out;
    std::function<void(const CFileNode*)> walk = [&](const CFileNode* node) {
        for (const CFileNode* child = node->GetFirstChild(); child != nullptr; child = child->GetNextSibling()) {
            if (child->IsDirectory()) {
                walk(child);
                continue;
            }
            std::unique_ptr<IDataRunList> runs(child->GetProperties()->CreateDataRunList());
            out[static_cast<uint64_t>(runs->Runs()[0].start)] = child->GetProperties()->GetFileSize();
        }
    };
    walk(root.get());
    return out;
}

// The hits as the scan found them, with no length: the tree measures every one over the device.
void CopyUnmeasured(const CRawFileInfoList& from, CRawFileInfoList& to) {
    for (const CRawFileInfo* h : from.hits) {
        auto copy = new CRawFileInfo(*h);
        copy->size = 0;
        to.Add(copy);
    }
}

struct RingWalkCase {
    const char* name;
    const char* archive;
    uint64_t keptBytes;     // of the archive, 0: all of it
    uint64_t sectorsAfter;  // random bytes after it
    int64_t badAt;          // an unreadable sector at this byte of the archive; -1: none
    bool lengthFromScan;    // the scan measures it, and the tree reads nothing
};

class TarPastTheRing : public ::testing::TestWithParam<RingWalkCase> {
protected:
    void SetUp() override { m_saved = GetScanSettings()->selectedRawTypes; }
    void TearDown() override { GetScanSettings()->selectedRawTypes = m_saved; }

private:
    std::vector<uint32_t> m_saved;
};

}  // namespace

// An archive longer than the ring is walked once as the ring moves on, in the scan or at its end, and keeps that
// length: the tree reads nothing for it and lists it once, as it does when it measures every hit over the device.
// Unreadable sectors on the way, or the device's end before the archive's, leave the length to the tree.
TEST_P(TarPastTheRing, WalkedOnceAsTheRingMovesOn) {
    const RingWalkCase& c = GetParam();
    std::string archive = TarSample(c.archive);
    ASSERT_FALSE(archive.empty());
    const uint64_t end = TarEndBytes(TarSamplesDir() + "/" + c.archive);
    ASSERT_GT(end, 2 * kRawRingBlocks * kSmallBlock * 512);
    if (c.keptBytes != 0) archive.resize(c.keptBytes);
    constexpr uint64_t kStart = 333;  // inside a block
    const std::string image = After(kStart * 512) + archive + After(c.sectorsAfter * 512);
    GetScanSettings()->selectedRawTypes = {kRawTypeTar};
    for (const unsigned threads : {1u, 4u}) {
        MemoryDevice device(image);
        if (c.badAt >= 0) device.AddBadSectors(kStart + static_cast<uint64_t>(c.badAt) / 512, 1);
        CRawFileInfoList hits;
        ScanInSmallBlocks(device, hits, threads);
        ASSERT_GT(hits.hits.size(), 2u);
        ASSERT_EQ(hits.hits[0]->startSector, kStart);
        EXPECT_EQ(hits.hits[0]->size, c.lengthFromScan ? end : 0) << threads;
        // Its members are never measured; past unreadable sectors they are not known to be members.
        for (size_t i = 1; i < hits.hits.size() && c.badAt < 0; ++i) {
            EXPECT_EQ(hits.hits[i]->size, 0u) << hits.hits[i]->startSector;
        }
        const uint64_t readsBefore = device.readCalls;
        const std::map<uint64_t, int64_t> lengths = TreeLengths(device, hits);
        if (c.lengthFromScan) {
            EXPECT_EQ(device.readCalls, readsBefore) << threads;
            ASSERT_EQ(lengths.size(), 1u);
            EXPECT_EQ(lengths.begin()->second, static_cast<int64_t>(end));
        }
        CRawFileInfoList unmeasured;
        CopyUnmeasured(hits, unmeasured);
        EXPECT_EQ(lengths, TreeLengths(device, unmeasured)) << threads;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Tar, TarPastTheRing,
    ::testing::Values(RingWalkCase{"HeadersAndLongNamesWalkedOnInTheScan", "folders-gnu.tar", 0, 5000, -1, true},
                      RingWalkCase{"HeadersAndLongNamesWalkedOnAtTheScansEnd", "folders-gnu.tar", 0, 150, -1, true},
                      RingWalkCase{"AMemberLongerThanTheRing", "long-names-pax.tar", 0, 5000, -1, true},
                      RingWalkCase{"AMemberPastTheDeviceEnd", "long-names-pax.tar", 2 << 20, 0, -1, false},
                      RingWalkCase{"UnreadableSectorPastTheFirstWindow", "folders-gnu.tar", 0, 5000, 1536 << 10, false}),
    [](const auto& info) { return velta::test::CaseName(info.param.name); });
