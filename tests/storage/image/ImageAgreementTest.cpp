// Images whose header, slice table and index disagree, runs cut off at their last header, and a second writer of
// the same image: each image is made by velta-probe image-create and read back by image-read, as a user would.
#include <csignal>
#include <functional>
#include <map>
#include <gtest/gtest.h>
#include <set>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "ImageTestSupport.h"
#include "storage/image/CImageFileDeviceWithDecompress.h"

using namespace velta::test;

namespace {

constexpr uint64_t kWholeBlocks = 24;
constexpr uint64_t kShortSectors = 100;
constexpr uint64_t kBlocks = kWholeBlocks + 1;
constexpr uint32_t kSliceSectors = 1024;  // a few blocks of noise a slice
const char* const kMethods[] = {"stored", "zlib", "bzip2", "lzma"};

// Noise, zeros and text by turns, ending in a short block of noise: stored and compressed slices hold a few blocks.
std::string MixedSource(uint64_t wholeBlocks, uint64_t shortSectors) {
    std::string out;
    for (uint64_t b = 0; b < wholeBlocks; ++b) {
        if (b % 3 == 0) out += NoiseBytes(kImageBlockBytes, static_cast<uint32_t>(b));
        else if (b % 3 == 1) out += std::string(kImageBlockBytes, '\0');
        else {
            std::string text;
            while (text.size() < kImageBlockBytes) text += "block " + std::to_string(b) + " of a mixed source; ";
            out += text.substr(0, kImageBlockBytes);
        }
    }
    return out + NoiseBytes(shortSectors * kSectorSize, 999);
}

// What image-read gives for the whole source: its blocks, the short last one filled up with zeros.
std::string AsRead(const std::string& source) {
    const size_t whole = (source.size() + kImageBlockBytes - 1) / kImageBlockBytes * kImageBlockBytes;
    return source + std::string(whole - source.size(), '\0');
}

struct ProbeRead {
    int rc = -1;
    std::string out;
    std::string err;
};

ProbeRead ReadImage(const std::string& dir, const std::string& edi) {
    ProbeRead r;
    r.rc = RunShell(ProbePath() + " image-read '" + edi + "' >'" + dir + "/read.out' 2>'" + dir + "/read.err'");
    r.out = ReadFileBytes(dir + "/read.out");
    r.err = ReadFileBytes(dir + "/read.err");
    return r;
}

// The probe's own wording of the runs it could not decode, for a set of whole blocks.
std::string UndecodedLine(const std::string& edi, const std::set<uint64_t>& lost) {
    std::vector<SectorRun> runs;
    for (uint64_t b : lost) AppendSectorRun(runs, b * kImageBlockSectors, kImageBlockSectors);
    std::string text;
    for (size_t i = 0; i < runs.size() && i < 8; ++i) {
        if (i != 0) text += ", ";
        text += std::to_string(runs[i].firstSector) + " to " + std::to_string(runs[i].firstSector + runs[i].sectorCount - 1);
    }
    if (runs.size() > 8) text += " and " + std::to_string(runs.size() - 8) + " more runs";
    return "velta-probe: " + std::to_string(lost.size() * kImageBlockSectors) + " sectors of " + edi +
           " could not be decoded; they read as zeros\nvelta-probe: undecoded sectors " + text + "\n";
}

// Every block given is the source's own, or zeros that the probe named: never another block's bytes.
void ExpectOwnBlocksOrNamedZeros(const ProbeRead& r, const std::string& source, uint64_t given,
                                 const std::set<uint64_t>& lost, const std::string& edi) {
    ASSERT_EQ(r.out.size(), given * kImageBlockBytes);
    const std::string whole = AsRead(source);
    for (uint64_t b = 0; b < given; ++b) {
        const std::string block = r.out.substr(b * kImageBlockBytes, kImageBlockBytes);
        if (lost.count(b) != 0) {
            EXPECT_EQ(block, std::string(kImageBlockBytes, '\0')) << "block " << b;
        } else {
            EXPECT_TRUE(block == whole.substr(b * kImageBlockBytes, kImageBlockBytes)) << "block " << b;
        }
    }
    if (lost.empty()) {
        EXPECT_EQ(r.err.find("could not be decoded"), std::string::npos) << r.err;
    } else {
        EXPECT_NE(r.err.find(UndecodedLine(edi, lost)), std::string::npos) << r.err << "expected\n" << UndecodedLine(edi, lost);
    }
}

// The first block of each slice, from a header the writer wrote.
std::vector<uint64_t> SliceStarts(const std::string& index) {
    std::vector<uint64_t> starts;
    uint64_t at = 0;
    for (uint32_t s = 0; s < Le32At(index, 268); ++s) {
        starts.push_back(at);
        at += Le32At(index, 276 + 4 * s);
    }
    return starts;
}

struct Expected {
    uint64_t given = kBlocks;
    std::set<uint64_t> lost;
    std::vector<std::string> said;  // lines of standard error, after "velta-probe: IMAGE "
};

struct TableCase {
    const char* name;
    std::function<void(std::string& index)> damage;
    std::function<Expected(const std::vector<uint64_t>& starts, const std::string& index)> expect;
};

void AddLe32(std::string& index, size_t at, int64_t delta) {
    PutLe32(index, at, static_cast<uint32_t>(static_cast<int64_t>(Le32At(index, at)) + delta));
}

size_t LastSliceField(const std::string& index) { return 276 + 4 * (Le32At(index, 268) - 1); }

std::string IndexShort(uint64_t holds, uint64_t counts) {
    return "is damaged: the index holds " + std::to_string(holds) + " of the " + std::to_string(counts) +
           " blocks the header counts";
}
std::string TableOff(uint64_t table, uint64_t total) {
    return "is damaged: the slice table counts " + std::to_string(table) + " blocks, the header's total " +
           std::to_string(total);
}
std::string Disagree(size_t blocks) {
    return "is damaged: the slice table and the index disagree on where " + std::to_string(blocks) + " blocks lie";
}

std::vector<TableCase> TableCases() {
    auto cut = [](uint64_t bytes) { return [bytes](std::string& index) { index.resize(bytes); }; };
    auto held = [](uint64_t entries) {
        return [entries](const std::vector<uint64_t>&, const std::string&) {
            return Expected{entries, {}, {IndexShort(entries, kBlocks)}};
        };
    };
    auto headerless = [](const std::vector<uint64_t>&, const std::string&) {
        return Expected{0, {}, {"is damaged: its index is shorter than its 512-byte header"}};
    };
    return {
        {"index_cut_inside_its_header", cut(300), headerless},
        {"index_empty", cut(0), headerless},
        {"index_cut_to_its_header", cut(512), held(0)},
        {"index_cut_after_one_entry", cut(516), held(1)},
        {"index_cut_inside_an_entry", cut(512 + 4 * 10 + 2), held(10)},
        {"index_one_entry_short", cut(512 + 4 * kWholeBlocks), held(kWholeBlocks)},
        {"slice_count_one_more", [](std::string& i) { AddLe32(i, 268, 1); },
         [](const std::vector<uint64_t>&, const std::string&) { return Expected{kBlocks, {}, {}}; }},
        {"slice_count_one_less", [](std::string& i) { AddLe32(i, 268, -1); },
         [](const std::vector<uint64_t>& starts, const std::string&) {
             Expected e;
             for (uint64_t b = starts.back(); b < kBlocks; ++b) e.lost.insert(b);
             e.said = {TableOff(starts.back(), kBlocks)};
             return e;
         }},
        {"slice_count_all_ones", [](std::string& i) { PutLe32(i, 268, 0xFFFFFFFFu); },
         [](const std::vector<uint64_t>&, const std::string&) {
             Expected e;
             for (uint64_t b = 0; b < kBlocks; ++b) e.lost.insert(b);
             e.said = {"is damaged: the header counts 4294967295 slices, at most 59 fit"};
             return e;
         }},
        // Every later slice starts a block late by the table: the block it takes from the slice before, and its
        // own first one, whose start it gets wrong.
        {"first_slice_one_more", [](std::string& i) { AddLe32(i, 276, 1); },
         [](const std::vector<uint64_t>& starts, const std::string&) {
             Expected e;
             for (size_t s = 1; s < starts.size(); ++s) e.lost.insert({starts[s], starts[s] + 1});
             e.said = {TableOff(kBlocks + 1, kBlocks), Disagree(e.lost.size())};
             return e;
         }},
        {"first_slice_one_less", [](std::string& i) { AddLe32(i, 276, -1); },
         [](const std::vector<uint64_t>& starts, const std::string&) {
             Expected e;
             for (size_t s = 1; s < starts.size(); ++s) e.lost.insert({starts[s] - 1, starts[s]});
             e.lost.insert(kBlocks - 1);  // past the table's slices
             e.said = {TableOff(kBlocks - 1, kBlocks), Disagree(e.lost.size())};
             return e;
         }},
        {"first_slice_all_ones", [](std::string& i) { PutLe32(i, 276, 0xFFFFFFFFu); },
         [](const std::vector<uint64_t>& starts, const std::string& index) {
             Expected e;
             for (uint64_t b = starts[1]; b < kBlocks; ++b) e.lost.insert(b);
             uint64_t table = 0xFFFFFFFFull;
             for (uint32_t s = 1; s < Le32At(index, 268); ++s) table += Le32At(index, 276 + 4 * s);
             e.said = {TableOff(table, kBlocks), Disagree(e.lost.size())};
             return e;
         }},
        {"last_slice_one_more", [](std::string& i) { AddLe32(i, LastSliceField(i), 1); },
         [](const std::vector<uint64_t>&, const std::string&) { return Expected{kBlocks, {}, {TableOff(kBlocks + 1, kBlocks)}}; }},
        {"last_slice_one_less", [](std::string& i) { AddLe32(i, LastSliceField(i), -1); },
         [](const std::vector<uint64_t>&, const std::string&) {
             return Expected{kBlocks, {kBlocks - 1}, {TableOff(kBlocks - 1, kBlocks)}};
         }},
        {"total_one_more", [](std::string& i) { AddLe32(i, 272, 1); },
         [](const std::vector<uint64_t>&, const std::string&) {
             return Expected{kBlocks, {}, {IndexShort(kBlocks, kBlocks + 1), TableOff(kBlocks, kBlocks + 1)}};
         }},
        // More entries than the total is how the earlier writers left a run cut off.
        {"total_one_less", [](std::string& i) { AddLe32(i, 272, -1); },
         [](const std::vector<uint64_t>&, const std::string&) {
             return Expected{kBlocks - 1, {}, {TableOff(kBlocks, kBlocks - 1), "was not finished: it gives the first 3 MB"}};
         }},
        {"total_all_ones", [](std::string& i) { PutLe32(i, 272, 0xFFFFFFFFu); },
         [](const std::vector<uint64_t>&, const std::string&) {
             return Expected{kBlocks, {}, {IndexShort(kBlocks, 0xFFFFFFFFull), TableOff(kBlocks, 0xFFFFFFFFull)}};
         }},
    };
}

class ImageTables : public ::testing::TestWithParam<TableCase> {};

// One finished image per method of the mixed source, made by the probe, shared by every case.
struct MadeImages {
    std::string dir;
    std::string source;
};

const MadeImages& Made() {
    static const MadeImages made = [] {
        MadeImages m{ScratchDir("img-tables"), MixedSource(kWholeBlocks, kShortSectors)};
        WriteFileBytes(m.dir + "/src.img", m.source);
        for (const char* method : kMethods) {
            const int rc = RunShell(ProbePath() + " image-create " + m.dir + "/src.img " + m.dir + "/" + method +
                                    ".edi --method " + method + " --slice-sectors " + std::to_string(kSliceSectors) +
                                    " >/dev/null");
            EXPECT_EQ(rc, 0) << method;
        }
        return m;
    }();
    return made;
}

}  // namespace

TEST_P(ImageTables, AreReadWithWhatTheyLackNamedAndNoOtherBlocksBytes) {
    const TableCase& c = GetParam();
    const MadeImages& made = Made();
    for (const char* method : kMethods) {
        SCOPED_TRACE(method);
        const std::string good = ReadFileBytes(made.dir + "/" + method + ".edi");
        ASSERT_EQ(good.size(), 512 + 4 * kBlocks);
        const std::vector<uint64_t> starts = SliceStarts(good);
        ASSERT_GE(starts.size(), 3u) << "the image has too few slices to shift";
        const std::string dir = ScratchDir("img-table-case");
        const std::string edi = dir + "/" + c.name + ".edi";
        std::string index = good;
        c.damage(index);
        WriteFileBytes(edi, index);
        WriteFileBytes(dir + "/" + c.name + ".edp", ReadFileBytes(made.dir + "/" + method + ".edp"));

        const Expected e = c.expect(starts, good);
        const ProbeRead r = ReadImage(dir, edi);
        EXPECT_EQ(r.rc, 1) << r.err;
        for (const std::string& line : e.said) EXPECT_NE(r.err.find("velta-probe: " + edi + " " + line), std::string::npos) << line << "\n" << r.err;
        if (std::string(c.name) == "slice_count_one_more") {
            EXPECT_NE(r.err.find("a slice of " + edi + " is missing"), std::string::npos) << r.err;
        }
        ExpectOwnBlocksOrNamedZeros(r, made.source, e.given, e.lost, edi);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, ImageTables, ::testing::ValuesIn(TableCases()),
                         [](const auto& info) { return std::string(info.param.name); });

// The finished images themselves read whole and say nothing.
TEST(ImageTablesWhole, ReadWholeAndSilent) {
    const MadeImages& made = Made();
    for (const char* method : kMethods) {
        SCOPED_TRACE(method);
        const ProbeRead r = ReadImage(ScratchDir("img-whole"), made.dir + "/" + method + ".edi");
        EXPECT_EQ(r.rc, 0);
        EXPECT_EQ(r.err, "");
        EXPECT_TRUE(r.out == AsRead(made.source));
    }
}

namespace {

// An index cut short is still taken as an index (the open-image wizard and Ctrl+O read it as the image, damaged),
// with the blocks it holds; a raw disk's boot sector is not, even one whose boot code passes the header's counts.
struct LayoutCase {
    const char* name;
    std::function<std::string(const std::string& good)> file;  // the file opened, from a whole index
    bool layout;
    uint64_t holds;  // blocks given, when taken as an index
};

std::vector<LayoutCase> LayoutCases() {
    auto cut = [](uint64_t bytes) { return [bytes](const std::string& good) { return good.substr(0, bytes); }; };
    auto nameByte = [](size_t at, char byte, uint64_t bytes) {
        return [=](const std::string& good) {
            std::string index = good.substr(0, bytes);
            index[at] = byte;
            return index;
        };
    };
    // A FAT volume by mkfs.fat and a partitioned disk by sfdisk, first their own boot sectors, then with boot code
    // that reads as a header whose one slice counts more blocks than the file could index.
    auto raw = [](const char* make, bool counts) {
        return [=](const std::string&) {
            const std::string dir = ScratchDir("img-layout-raw");
            EXPECT_EQ(RunShell(std::string("cd '") + dir + "' && truncate -s 8M d.img && " + make + " >/dev/null 2>&1"), 0)
                << make;
            std::string disk = ReadFileBytes(dir + "/d.img");
            if (counts) {
                PutLe32(disk, 260, 0);
                PutLe32(disk, 268, 1);
                PutLe32(disk, 272, 0);
                PutLe32(disk, 276, 0x10000000);
            }
            return disk;
        };
    };
    return {
        {"cut_to_its_header", cut(512), true, 0},
        {"cut_after_one_entry", cut(512 + 4), true, 1},
        {"cut_within_an_entry", cut(512 + 4 * 7 + 2), true, 7},
        {"cut_one_entry_short", cut(512 + 4 * (kBlocks - 1)), true, kBlocks - 1},
        {"whole_with_a_control_byte_in_its_name", nameByte(3, '\x01', 512 + 4 * kBlocks), true, kBlocks},
        {"cut_with_a_control_byte_in_its_name", nameByte(3, '\x01', 512 + 4 * 7), false, 0},
        {"cut_with_bytes_after_its_name", nameByte(259, 'x', 512 + 4 * 7), false, 0},
        {"cut_with_no_name", nameByte(0, '\0', 512 + 4 * 7), false, 0},
        {"fat_boot_sector", raw("mkfs.fat -F 12 d.img", false), false, 0},
        {"fat_boot_sector_passing_the_counts", raw("mkfs.fat -F 12 d.img", true), false, 0},
        {"mbr_passing_the_counts", raw("echo 'start=2048, type=c' | sfdisk -q d.img", true), false, 0},
        {"zeros", [](const std::string&) { return std::string(1 << 20, '\0'); }, false, 0},
    };
}

class ImageLayout : public ::testing::TestWithParam<LayoutCase> {};

}  // namespace

TEST_P(ImageLayout, TellsAnIndexCutShortFromARawDisk) {
    const LayoutCase& c = GetParam();
    ASSERT_TRUE(ToolsInstalled({"mkfs.fat", "sfdisk"}));
    const MadeImages& made = Made();
    for (const char* method : kMethods) {
        SCOPED_TRACE(method);
        const std::string dir = ScratchDir("img-layout");
        const std::string edi = dir + "/" + c.name + ".edi";
        WriteFileBytes(edi, c.file(ReadFileBytes(made.dir + "/" + method + ".edi")));
        WriteFileBytes(dir + "/" + c.name + ".edp", ReadFileBytes(made.dir + "/" + method + ".edp"));
        CImageFileDeviceWithDecompress image(edi.c_str());
        ASSERT_TRUE(image.IsOpen());
        ASSERT_EQ(image.HasIndexLayout(), c.layout);
        if (!c.layout) continue;
        EXPECT_TRUE(image.VerifySliceFiles());
        EXPECT_EQ(image.GetTotalSectors(), c.holds * kImageBlockSectors);
        EXPECT_EQ(image.GetDamage().indexShort, c.holds < kBlocks);
        if (c.holds < kBlocks) {
            EXPECT_EQ(image.GetDamage().indexHolds, c.holds);
            EXPECT_EQ(image.GetDamage().headerCounts, kBlocks);
        }
        if (c.holds == 0) continue;
        std::vector<uint8_t> read(c.holds * kImageBlockBytes);
        ASSERT_TRUE(image.ReadSectors(read.data(), 0, c.holds * kImageBlockSectors));
        EXPECT_TRUE(std::string(read.begin(), read.end()) == AsRead(made.source).substr(0, read.size()));
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, ImageLayout, ::testing::ValuesIn(LayoutCases()),
                         [](const auto& info) { return std::string(info.param.name); });

namespace {

// strace makes the index's Nth write (pwrite64) or sync (fdatasync) of a probe run fail, or kills the run there.
int RunProbeWithFault(const std::string& edi, const std::string& command, const std::string& fault, std::string* err) {
    return RunShell("ASAN_OPTIONS=\"$ASAN_OPTIONS:detect_leaks=0\" strace -f -qq -o /dev/null -P '" + edi + "' " + fault +
                        " " + ProbePath() + " " + command + " 2>&1 >/dev/null",
                    err);
}

// How many times a whole run writes (or syncs) its index.
uint64_t CallsOnTheIndex(const std::string& dir, const std::string& edi, const std::string& command, const char* call) {
    const std::string log = dir + "/calls.log";
    RunShell("ASAN_OPTIONS=\"$ASAN_OPTIONS:detect_leaks=0\" strace -f -qq -o '" + log + "' -P '" + edi +
             "' -e trace=" + call + " " + ProbePath() + " " + command + " >/dev/null 2>&1");
    const std::string text = ReadFileBytes(log);
    uint64_t n = 0;
    for (size_t at = text.find(std::string(call) + "("); at != std::string::npos; at = text.find(std::string(call) + "(", at + 1)) ++n;
    return n;
}

struct EndCase {
    const char* name;
    uint64_t wholeBlocks;  // before the short last block of 100 sectors
    const char* method;
    const char* call;      // the index's last write, or its last sync, or the one before
    uint64_t fromTheEnd;   // 1: the last one
    const char* how;       // error=ENOSPC, error=EIO or signal=SIGKILL
    const char* said;      // image-create's standard error
    const char* given;     // "it gives the first ..."
};

class ImageEnd : public ::testing::TestWithParam<EndCase> {};

}  // namespace

// A run whose last header write or sync fails, or that is killed there, leaves an image that says it was not finished
// and gives every block it counted, the short last one whole.
TEST_P(ImageEnd, ACutOffFinishReadsAsNotFinishedWithItsShortLastBlockWhole) {
    const EndCase& c = GetParam();
    ASSERT_TRUE(ToolsInstalled({"strace"}));
    const std::string dir = ScratchDir("img-end");
    const std::string source = std::string(c.wholeBlocks * kImageBlockBytes, '\0') + NoiseBytes(kShortSectors * kSectorSize, 7);
    WriteFileBytes(dir + "/src.img", source);
    const std::string edi = dir + "/e.edi";
    const std::string command = "image-create " + dir + "/src.img " + edi + " --method " + c.method;
    const uint64_t calls = CallsOnTheIndex(dir, edi, command, c.call);
    ASSERT_GT(calls, c.fromTheEnd);
    std::string err;
    const int rc = RunProbeWithFault(edi, command,
                                     std::string("-e inject=") + c.call + ":" + c.how +
                                         ":when=" + std::to_string(calls + 1 - c.fromTheEnd),
                                     &err);
    if (std::string(c.how).find("SIGKILL") != std::string::npos) {
        EXPECT_NE(rc, 0);
    } else {
        EXPECT_EQ(rc, 1);
        EXPECT_NE(err.find(c.said), std::string::npos) << err;
    }
    const ProbeRead r = ReadImage(dir, edi);
    EXPECT_EQ(r.rc, 1);
    EXPECT_EQ(r.err, "velta-probe: " + edi + " was not finished: it gives the first " + c.given +
                         " of its source, written before it was cut off\n");
    EXPECT_TRUE(r.out == AsRead(source));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ImageEnd,
    ::testing::Values(
        EndCase{"one_short_block_final_header_fails_zlib", 0, "zlib", "pwrite64", 2, "error=ENOSPC", "No space left", "128 KB"},
        EndCase{"one_short_block_final_header_fails_stored", 0, "stored", "pwrite64", 2, "error=ENOSPC", "No space left", "128 KB"},
        EndCase{"one_short_block_final_header_fails_bzip2", 0, "bzip2", "pwrite64", 2, "error=ENOSPC", "No space left", "128 KB"},
        EndCase{"one_short_block_final_header_fails_lzma", 0, "lzma", "pwrite64", 2, "error=ENOSPC", "No space left", "128 KB"},
        EndCase{"one_short_block_killed_before_the_final_header", 0, "zlib", "pwrite64", 2, "error=EIO:signal=SIGKILL", "", "128 KB"},
        EndCase{"one_short_block_finished_header_fails", 0, "zlib", "pwrite64", 1, "error=ENOSPC", "No space left", "128 KB"},
        // Counted with the update every 1024 blocks, then cut off.
        EndCase{"a_short_block_after_1023_whole_ones", 1023, "zlib", "pwrite64", 2, "error=ENOSPC", "No space left", "128 MB"},
        EndCase{"final_sync_fails", 3, "zlib", "fdatasync", 1, "error=EIO",
                "Cannot finish", "512 KB"},
        EndCase{"final_sync_fails_stored", 3, "stored", "fdatasync", 1, "error=EIO", "Input/output error", "512 KB"},
        EndCase{"sync_before_the_finish_fails", 3, "zlib", "fdatasync", 2, "error=EIO", "Input/output error", "512 KB"}),
    [](const auto& info) { return std::string(info.param.name); });

namespace {

// A first writer (the windows' writer, in a child process) that stops at a moment of its run and says so on a pipe;
// it goes on when told, or is killed there.
class HeldAt : public ICompressCallBack {
public:
    HeldAt(int64_t afterBlock, int said, int told, uint64_t sliceEvery)
        : m_afterBlock(afterBlock), m_said(said), m_told(told), m_sliceEvery(sliceEvery) {}
    void BlockDone(uint64_t block) override {
        m_done = block + 1;
        if (static_cast<int64_t>(block) == m_afterBlock) Hold();
    }
    int IsNewSliceRequested() override {
        if (m_afterBlock < 0 && m_done == 0) Hold();
        return m_sliceEvery != 0 && m_done != 0 && m_done % m_sliceEvery == 0;
    }
    int PumpMessages() override { return 0; }
    int IsCancelled() override { return 0; }
    void Begin(uint64_t, uint64_t) override {}
    void BlockWritten(uint32_t) override {}

private:
    void Hold() {
        char c = 'h';
        if (::write(m_said, &c, 1) != 1) ::_exit(4);
        if (::read(m_told, &c, 1) != 1) ::_exit(5);
    }
    int64_t m_afterBlock;
    int m_said, m_told;
    uint64_t m_sliceEvery;
    uint64_t m_done = 0;
};

struct RaceCase {
    const char* name;
    int64_t heldAfter;  // the block after which the first writer is held; -1 before its first
    bool killed;        // the first writer is killed where it is held, else it goes on to the end
    const char* secondIndex = "x.edi";  // another name shares the first's slice list and slices
};

class SecondWriter : public ::testing::TestWithParam<RaceCase> {};

std::map<std::string, std::string> ImageFiles(const std::string& dir) {
    std::map<std::string, std::string> files;
    for (const char* name : {"x.edi", "x.EDI", "x.edp", "x.part0.edf", "x.part1.edf", "x.part2.edf", "x.part3.edf"}) {
        if (::access((dir + "/" + name).c_str(), F_OK) == 0) files[name] = Sha256File(dir + "/" + name);
    }
    return files;
}

}  // namespace

// While one job writes an image, a second writer of the same path (the probe, or the windows' writer) is refused
// before it changes anything; the first job's image is its own, whole when it ends, and its first blocks when it is
// killed. Once the first job is gone, a new one may write the path.
TEST_P(SecondWriter, IsRefusedBeforeItChangesAnything) {
    const RaceCase& c = GetParam();
    const std::string dir = ScratchDir("img-race");
    const std::string edi = dir + "/x.edi";
    constexpr uint64_t kFirstBlocks = 40;
    MemoryDevice first = MemoryDevice::Stamped(kFirstBlocks * kImageBlockSectors);
    const std::string second = MixedSource(6, kShortSectors);
    WriteFileBytes(dir + "/second.img", second);
    int said[2], told[2];
    ASSERT_EQ(::pipe(said), 0);
    ASSERT_EQ(::pipe(told), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        HeldAt callback(c.heldAfter, said[1], told[0], 15);
        ImageOptions o;
        o.method = kCompressZlib;
        o.callback = &callback;
        ::_exit(WriteImage(first, edi, o) ? 0 : 3);
    }
    char h = 0;
    ASSERT_EQ(::read(said[0], &h, 1), 1);
    const std::map<std::string, std::string> before = ImageFiles(dir);
    ASSERT_FALSE(before.empty());

    std::string err;
    const std::string secondEdi = dir + "/" + c.secondIndex;
    EXPECT_EQ(RunShell(ProbePath() + " image-create " + dir + "/second.img " + secondEdi + " --slice-sectors 2048 2>&1 >/dev/null", &err), 1);
    EXPECT_EQ(err, secondEdi == edi
                       ? "velta-probe: Another job is writing the image " + edi + ": its files were left as they are\n"
                       : "velta-probe: Another job is writing an image into " + dir + "/x.edp: the files of " +
                             secondEdi + " were left as they are\n");
    {
        MemoryDevice other(second);
        CCompressController windows;
        windows.SetSource(&other, "second", 0, other.GetTotalSectors(), kImageDefaultTracks);
        windows.SetImagePath(secondEdi.c_str());
        EXPECT_FALSE(windows.CreateDiskImage(nullptr));
        EXPECT_TRUE(windows.IsImageBusy()) << windows.GetError();
    }
    EXPECT_EQ(ImageFiles(dir), before);

    if (c.killed) {
        ASSERT_EQ(::kill(child, SIGKILL), 0);
    } else {
        ASSERT_EQ(::write(told[1], "g", 1), 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ::close(said[0]), ::close(said[1]), ::close(told[0]), ::close(told[1]);
    const ProbeRead r = ReadImage(dir, edi);
    if (c.killed) {
        EXPECT_EQ(r.rc, 1);
        EXPECT_NE(r.err.find("was not finished"), std::string::npos) << r.err;
        EXPECT_LE(r.out.size(), static_cast<size_t>(c.heldAfter + 1) * kImageBlockBytes);
    } else {
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        EXPECT_EQ(r.rc, 0) << r.err;
        EXPECT_EQ(r.out.size(), kFirstBlocks * kImageBlockBytes);
    }
    EXPECT_TRUE(r.out == first.Contents().substr(0, r.out.size())) << "the image holds the first job's source";

    // The first job's lock went with it.
    EXPECT_EQ(RunShell(ProbePath() + " image-create " + dir + "/second.img " + edi + " >/dev/null 2>&1"), 0);
    const ProbeRead again = ReadImage(dir, edi);
    EXPECT_EQ(again.rc, 0) << again.err;
    EXPECT_TRUE(again.out == AsRead(second));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SecondWriter,
    ::testing::Values(RaceCase{"before_the_first_block", -1, false}, RaceCase{"before_the_first_block_killed", -1, true},
                      RaceCase{"after_the_first_block", 0, false}, RaceCase{"after_the_first_block_killed", 0, true},
                      RaceCase{"inside_a_slice_killed", 7, true}, RaceCase{"after_a_slice_switch", 16, false},
                      RaceCase{"after_a_slice_switch_killed", 16, true},
                      RaceCase{"after_the_last_block", 39, false}, RaceCase{"after_the_last_block_killed", 39, true},
                      RaceCase{"another_index_name_sharing_its_slices", 16, false, "x.EDI"},
                      RaceCase{"another_index_name_sharing_its_slices_killed", 7, true, "x.EDI"}),
    [](const auto& info) { return std::string(info.param.name); });
