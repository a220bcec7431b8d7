// Deep scans of damaged disks saved with `velta-probe deepscan --save` and restored by `velta-probe load` in a new
// process: the same candidates, scores, hits and trees.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "engine/scanstate/IRSData.h"
#include "engine/scanstate/RdfLayout.h"
#include "engine/scanstate/ScanStateSections.h"
#include "support/ByteBuilders.h"
#include "support/FixtureCache.h"
#include "support/RdfEdits.h"
#include "support/TestSupport.h"

using velta::test::ProbePath;
using velta::test::RunShell;

namespace {

struct DiskCase {
    const char* name;
    const char* script;
    const char* args;
    const char* image;
    // Sectors zeroed in the copy: the partition table and, where the searcher has backups, a boot record.
    std::vector<std::pair<uint64_t, uint64_t>> zero;
};

void PrintTo(const DiskCase& c, std::ostream* os) { *os << c.name; }

// Lines of text that start with prefix.
std::string LinesStarting(const std::string& text, const std::string& prefix) {
    std::istringstream in(text);
    std::string out;
    for (std::string line; std::getline(in, line);) {
        if (line.rfind(prefix, 0) == 0) out += line + "\n";
    }
    return out;
}

class ProbeSaveLoad : public ::testing::TestWithParam<DiskCase> {};

TEST_P(ProbeSaveLoad, RestoredScanGivesTheSameCandidatesHitsAndTrees) {
    const DiskCase& c = GetParam();
    ASSERT_TRUE(velta::test::ToolsInstalled({"mkntfs", "sfdisk", "mkfs.fat", "mcopy", "mkfs.exfat", "mke2fs", "debugfs"}));
    std::string why;
    const std::string base = velta::test::CachedFixture(c.script, c.args, c.image, why);
    ASSERT_FALSE(base.empty()) << why;
    const std::string dir = velta::test::ScratchDir(std::string("save-load-") + c.name);
    const std::string disk = dir + "/disk.img", state = dir + "/scan.rdf";
    ASSERT_EQ(RunShell("cp '" + base + "' '" + disk + "'"), 0);
    for (auto [first, count] : c.zero) {
        ASSERT_EQ(RunShell("dd if=/dev/zero of='" + disk + "' bs=512 seek=" + std::to_string(first) + " count=" +
                           std::to_string(count) + " conv=notrunc status=none"),
                  0);
    }
    const std::string probe = "'" + ProbePath() + "' ";
    std::string scanned, scanErr, loaded, loadErr;
    ASSERT_EQ(RunShell(probe + "deepscan '" + disk + "' --save '" + state + "' 2>'" + dir + "/scan.err'", &scanned), 0);
    ASSERT_EQ(RunShell(probe + "load '" + state + "' '" + disk + "' 2>'" + dir + "/load.err'", &loaded), 0);
    scanErr = velta::test::ReadFileBytes(dir + "/scan.err");
    loadErr = velta::test::ReadFileBytes(dir + "/load.err");
    const std::string candidates = LinesStarting(scanned, "candidate\t");
    ASSERT_FALSE(candidates.empty()) << scanned;
    EXPECT_EQ(LinesStarting(loaded, "candidate\t"), candidates);
    EXPECT_EQ(LinesStarting(loaded, "hits\t"), LinesStarting(scanned, "hits\t"));
    // The NTFS searcher's scores and evidence, on standard error.
    EXPECT_EQ(LinesStarting(loadErr, "candidate "), LinesStarting(scanErr, "candidate "));

    const size_t ranks = std::count(candidates.begin(), candidates.end(), '\n');
    int trees = 0;
    for (size_t rank = 1; rank <= std::min<size_t>(ranks, 3); ++rank) {
        SCOPED_TRACE(rank);
        std::string fresh, restored;
        const int freshCode = RunShell(probe + "tree '" + disk + "' --candidate " + std::to_string(rank) + " 2>/dev/null", &fresh);
        const int restoredCode =
            RunShell(probe + "load '" + state + "' '" + disk + "' --candidate " + std::to_string(rank) + " 2>/dev/null", &restored);
        EXPECT_EQ(restoredCode, freshCode);
        EXPECT_EQ(restored, fresh);
        trees += freshCode == 0 && !fresh.empty();
    }
    EXPECT_GT(trees, 0);
}

INSTANTIATE_TEST_SUITE_P(
    DamagedDisks, ProbeSaveLoad,
    ::testing::Values(DiskCase{"NtfsWithoutTableAndBootSector", "make-ntfs-deepscan-disk.sh", "", "ntfs-deepscan.img",
                               {{0, 1}, {2048, 1}}},
                      DiskCase{"FatWithoutTable", "make-fat-deep-disk.sh", "", "fat-deep.img", {{0, 1}}},
                      DiskCase{"Ext2WithoutPrimarySuperblock", "make-ext2-image.sh", "ext2 1024 128",
                               "ext2-1024-128.img", {{2, 2}}}),
    [](const ::testing::TestParamInfo<DiskCase>& info) { return std::string(info.param.name); });

// What load says of files that hold no usable scan state, and of arguments it cannot use.
TEST(ProbeLoad, RefusesFilesAndArgumentsItCannotUse) {
    const std::string dir = velta::test::ScratchDir("load-refusals");
    const std::string disk = dir + "/disk.img", good = dir + "/good.rdf";
    ASSERT_EQ(RunShell("truncate -s 2M '" + disk + "'"), 0);
    const std::string probe = "'" + ProbePath() + "' ";
    ASSERT_EQ(RunShell(probe + "deepscan '" + disk + "' --save '" + good + "' >/dev/null 2>&1"), 0);
    const std::string bytes = velta::test::ReadFileBytes(good);
    ASSERT_GT(bytes.size(), 124u);
    velta::test::WriteFileBytes(dir + "/text.rdf", "not a scan state at all, just some text of a few bytes\n");
    velta::test::WriteFileBytes(dir + "/cut.rdf", bytes.substr(0, bytes.size() - 3));
    // The header and the first section only: the hit and candidate sections are missing.
    const size_t second = bytes.find(std::string(reinterpret_cast<const char*>(kRdfFileGuid.bytes), 16), 124 + 16);
    ASSERT_NE(second, std::string::npos);
    velta::test::WriteFileBytes(dir + "/short.rdf", bytes.substr(0, second));
    struct Case {
        std::string arguments;
        int exitCode;
        const char* says;
    };
    const Case cases[] = {
        {"load '" + good + "'", 2, "usage"},
        {"load '" + good + "' '" + disk + "' --bogus", 2, "usage"},
        {"load '" + good + "' '" + disk + "' --candidate 0", 2, "the candidate"},
        {"load '" + good + "' '" + disk + "' --candidate 1", 1, "no candidate 1 (the scan state holds 0)"},
        {"load '" + dir + "/missing.rdf' '" + disk + "'", 1, "cannot open the scan-state file"},
        {"load '" + dir + "/text.rdf' '" + disk + "'", 1, "not a scan-state file"},
        {"load '" + dir + "/cut.rdf' '" + disk + "'", 1, "damaged scan-state file (code 5)"},
        {"load '" + dir + "/short.rdf' '" + disk + "'", 1, "damaged scan-state file (code 7)"},
    };
    for (const Case& c : cases) {
        std::string out;
        EXPECT_EQ(RunShell(probe + c.arguments + " 2>&1", &out), c.exitCode) << c.arguments << "\n" << out;
        EXPECT_NE(out.find(c.says), std::string::npos) << c.arguments << "\n" << out;
    }
}

}  // namespace

namespace {

// A 4 MiB disk that holds a PDF header every 64 KiB (or every stride bytes), so its scan state has hits and
// compressed blocks.
std::string MakeHitDisk(const std::string& dir, unsigned stride = 65536) {
    const std::string disk = dir + "/disk.img";
    const unsigned headers = (4u << 20) / stride;
    EXPECT_EQ(RunShell("truncate -s 4M '" + disk + "' && for i in $(seq 0 " + std::to_string(headers - 1) +
                       "); do printf '%%PDF-1.4\\n' | dd of='" + disk + "' bs=" + std::to_string(stride) +
                       " seek=$i conv=notrunc status=none; done"),
              0);
    return disk;
}

// Offsets of the data bytes of the file's compressed blocks.
std::vector<size_t> CompressedBlockStarts(const std::string& bytes) {
    std::vector<size_t> starts;
    for (size_t at = 124; at + 36 <= bytes.size();) {
        const size_t end = at + 36 + velta::test::Le32At(bytes, at + 32);
        for (size_t p = at + 36; p + 2 < end;) {
            const uint16_t h = velta::test::Le16At(bytes, p);
            if (h & 0x8000) starts.push_back(p + 2);
            p += 2 + (h & 0x0FFFu) + 1u;
        }
        at = end;
    }
    return starts;
}

}  // namespace

// A damaged scan state is refused by load and rdf-dump alike, never loaded as another scan.
TEST(ProbeLoad, DamagedStateIsRefusedByLoadAndRdfDump) {
    const std::string dir = velta::test::ScratchDir("load-damaged");
    const std::string disk = MakeHitDisk(dir), good = dir + "/good.rdf";
    const std::string probe = "'" + ProbePath() + "' ";
    ASSERT_EQ(RunShell(probe + "deepscan '" + disk + "' --save '" + good + "' >/dev/null 2>&1"), 0);
    ASSERT_EQ(RunShell(probe + "rdf-dump '" + good + "' >/dev/null"), 0);
    const std::string bytes = velta::test::ReadFileBytes(good);
    const std::vector<size_t> compressed = CompressedBlockStarts(bytes);
    ASSERT_FALSE(compressed.empty());
    for (size_t start : compressed) {
        std::string damaged = bytes;
        damaged[start + 2] = static_cast<char>(damaged[start + 2] ^ 0x04);
        velta::test::WriteFileBytes(dir + "/bad.rdf", damaged);
        std::string out;
        EXPECT_EQ(RunShell(probe + "load '" + dir + "/bad.rdf' '" + disk + "' 2>&1", &out), 1) << start << "\n" << out;
        EXPECT_NE(out.find("damaged scan-state file"), std::string::npos) << start << "\n" << out;
        EXPECT_EQ(RunShell(probe + "rdf-dump '" + dir + "/bad.rdf' >/dev/null 2>&1"), 1) << start;
    }
    // Whole blocks, but the candidate section is gone.
    const size_t last = bytes.rfind(std::string(reinterpret_cast<const char*>(kRdfFileGuid.bytes), 16));
    ASSERT_GT(last, 124u);
    velta::test::WriteFileBytes(dir + "/partial.rdf", bytes.substr(0, last));
    std::string err;
    EXPECT_EQ(RunShell(probe + "rdf-dump '" + dir + "/partial.rdf' 2>&1 >/dev/null", &err), 1);
    EXPECT_NE(err.find("lacks section {9332EB72-887D-4145-937D-C3C918EA09FE}"), std::string::npos) << err;
}

// Bytes after the last section, and a section a whole block short with its length mended so that every block left
// decodes, are damage to load and rdf-dump alike.
TEST(ProbeLoad, TrailingBytesAndAShortSectionGetOneAnswerFromLoadAndRdfDump) {
    const std::string dir = velta::test::ScratchDir("load-trailing");
    const std::string disk = MakeHitDisk(dir, 4096), good = dir + "/good.rdf";
    const std::string probe = "'" + ProbePath() + "' ";
    ASSERT_EQ(RunShell(probe + "deepscan '" + disk + "' --save '" + good + "' >/dev/null 2>&1"), 0);
    const std::string bytes = velta::test::ReadFileBytes(good);
    struct Case {
        const char* what;
        std::string file;
        int exitCode;
    };
    const Case cases[] = {
        {"whole", bytes, 0},
        {"ten bytes after the last section", bytes + std::string(10, '\0'), 1},
        {"a section header's worth of bytes after the last section", bytes + std::string(36, 'x'), 1},
        {"the searchers a whole block short", velta::test::CutLastBlockOfSection(bytes, kControllerListSection), 1},
        {"the hits a whole block short", velta::test::CutLastBlockOfSection(bytes, kRawHitSection), 1},
        {"the candidates a whole block short", velta::test::CutLastBlockOfSection(bytes, kPartitionInfoSection), 1},
    };
    for (const Case& c : cases) {
        ASSERT_FALSE(c.file.empty()) << c.what;
        velta::test::WriteFileBytes(dir + "/case.rdf", c.file);
        std::string loadOut, dumpOut;
        EXPECT_EQ(RunShell(probe + "load '" + dir + "/case.rdf' '" + disk + "' 2>&1", &loadOut), c.exitCode)
            << c.what << "\n" << loadOut;
        EXPECT_EQ(RunShell(probe + "rdf-dump '" + dir + "/case.rdf' 2>&1", &dumpOut), c.exitCode) << c.what << "\n" << dumpOut;
        if (c.exitCode != 0) {
            EXPECT_NE(loadOut.find("damaged scan-state file"), std::string::npos) << c.what << "\n" << loadOut;
            EXPECT_NE(dumpOut.find("damaged scan-state file"), std::string::npos) << c.what << "\n" << dumpOut;
        }
    }
    // The hit section spans several blocks, so its cut leaves whole blocks that decode.
    RdfFileSummary summary;
    std::string error;
    ASSERT_TRUE(ScanRdfLayout(good, summary, error)) << error;
    for (const RdfSectionSummary& section : summary.sections) {
        if (section.id == kRawHitSection) EXPECT_GE(section.rawBlocks + section.compressedBlocks, 3u);
    }
}

// A save that fails at its first, a middle or its last write says why, exits 1, and leaves the good file at its path
// byte for byte, with nothing beside it.
TEST(ProbeSave, FailedSaveKeepsTheGoodFile) {
    ASSERT_TRUE(velta::test::ToolsInstalled({"strace"}));
    const std::string dir = velta::test::ScratchDir("save-fails");
    const std::string disk = MakeHitDisk(dir), state = dir + "/scan.rdf";
    const std::string probe = "'" + ProbePath() + "' ";
    ASSERT_EQ(RunShell(probe + "deepscan '" + disk + "' --save '" + state + "' >/dev/null 2>&1"), 0);
    const std::string good = velta::test::ReadFileBytes(state);
    // The leak checker cannot run under a tracer.
    const std::string strace = "ASAN_OPTIONS=\"$ASAN_OPTIONS:detect_leaks=0\" strace -f -qq ";
    // The save's writes are pwrites of the state file; the scan writes none.
    std::string trace;
    ASSERT_EQ(RunShell(strace + "-e trace=pwrite64 -o '" + dir + "/writes' " + probe + "deepscan '" + disk +
                       "' --save '" + dir + "/other.rdf' >/dev/null 2>&1 && grep -c pwrite64 '" + dir + "/writes'", &trace),
              0);
    const int writes = std::stoi(trace);
    ASSERT_GT(writes, 4);
    for (int when : {1, writes / 2, writes}) {
        SCOPED_TRACE(when);
        std::string err;
        RunShell(strace + "-o /dev/null -e trace=pwrite64 -e inject=pwrite64:error=ENOSPC:when=" + std::to_string(when) +
                     " " + probe + "deepscan '" + disk + "' --save '" + state + "' 2>&1 >/dev/null | grep -v '^deepscan:'",
                 &err);
        EXPECT_NE(err.find("cannot write the scan state: No space left on device"), std::string::npos) << err;
        EXPECT_EQ(velta::test::ReadFileBytes(state), good);
        std::string beside;
        RunShell("ls '" + dir + "' | grep -c 'scan.rdf.' || true", &beside);
        EXPECT_EQ(beside, "0\n");
    }
    // The exit code of the probe itself, under the first of them.
    EXPECT_EQ(RunShell(strace + "-o /dev/null -e inject=pwrite64:error=ENOSPC:when=1 " + probe + "deepscan '" + disk +
                       "' --save '" + state + "' >/dev/null 2>&1"),
              1);
}
