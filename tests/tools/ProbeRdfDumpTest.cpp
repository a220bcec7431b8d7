// velta-probe rdf-dump over a scan state written by the container, and over damaged copies of it.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "engine/scanstate/CRSData.h"
#include "engine/scanstate/ScanStateSections.h"
#include "support/TestSupport.h"

using velta::test::ProbePath;
using velta::test::ReadFileBytes;
using velta::test::RunShell;
using velta::test::WriteFileBytes;

// Writes a small scan state through CRSDataEx, has the probe dump it in a process of its own, and
// compares the whole text. The bytes of that good file then serve twice: their size gives the
// expected section length, and each damaged copy is made from them. Damaged and absent files must
// exit with 1, a call without a file with 2.
TEST(ProbeRdfDump, HeaderAndOneLineASection) {
    const std::string dir = velta::test::ScratchDir("rdfdump");
    const std::string path = dir + "/state.rdf";
    // The first two bytes print as a group of their own: 1020-304050607080.
    constexpr uint8_t kTail[8] = {0x10, 0x20, 0x30, 0x40, 0x50, 0x60, 0x70, 0x80};
    constexpr RdfGuid kId = RdfGuid::FromParts(0x01234567, 0x89AB, 0xCDEF, kTail);
    std::string noise(4096, '\0');
    std::mt19937 rng(5);
    // Random bytes don't compress, so this block is stored raw; the fixed seed makes them the same
    // on every run.
    for (char& c : noise) c = static_cast<char>(rng());
    {
        CRSDataEx w(CRSData::kWriter);
        ASSERT_TRUE(w.Open(path.c_str(), true));
        w.SetStateKind(3);
        w.SetDescription("Deep scan\tof disk 0");
        w.OpenSection(&kId);
        // 4096 bytes is the most a block's 12-bit length, stored less one, can tell, so each of
        // the two writes makes one block: one raw, one compressed.
        w.Write(noise.data(), 4096);
        w.Write(std::string(4096, 'a').data(), 4096);
        w.CloseSection();
        // A state of kind 3 needs a disk's partition list: here none, and none selected.
        w.OpenSection(&kDiskPartitionSection);
        rdf::PutU32(&w, 0);
        rdf::PutU32(&w, 0xFFFFFFFF);
        w.CloseSection();
        // The file must be finished before the probe and ReadFileBytes open it.
        w.Close();
    }
    std::string out;
    ASSERT_EQ(RunShell(ProbePath() + " rdf-dump " + path, &out), 0);
    const std::string bytes = ReadFileBytes(path);
    // What remains after the 124-byte file header, two 36-byte section headers and the second
    // section's 10 bytes: a two-byte block header and two 32-bit numbers. Computed, as the
    // compressed size depends on the compressor.
    const std::string firstLength = std::to_string(bytes.size() - 124 - 36 - 36 - 10);
    EXPECT_EQ(out, "kind 3\ndescription Deep scan?of disk 0\nsection {01234567-89AB-CDEF-1020-304050607080} bytes " + firstLength +
                       " raw 1 compressed 1\nsection {7DC06525-638A-4A8C-B7D1-6419641247DB} bytes 10 raw 1 compressed 0\n");

    struct Damage {
        const char* what;
        size_t keep;  // bytes kept
        size_t at;    // a byte set to 0xFF, or npos
    };
    // The first block's header starts at 124 + 36 = 160, so byte 161 is its upper half, with the
    // bits above the length.
    const Damage cases[] = {
        {"short header", 100, std::string::npos},
        {"cut payload", 124 + 36 + 100, std::string::npos},
        {"wrong signature", bytes.size(), 0},
        {"state kind", bytes.size(), 17},
        {"block header", bytes.size(), 161},
    };
    for (const Damage& d : cases) {
        // Starts from the good bytes each time, so damage doesn't add up.
        std::string damaged = bytes.substr(0, d.keep);
        if (d.at != std::string::npos) damaged[d.at] = static_cast<char>(0xFF);
        WriteFileBytes(dir + "/bad.rdf", damaged);
        std::string err;
        EXPECT_EQ(RunShell(ProbePath() + " rdf-dump " + dir + "/bad.rdf 2>&1", &err), 1) << d.what;
        EXPECT_NE(err.find("damaged scan-state file"), std::string::npos) << d.what << ": " << err;
    }
    EXPECT_EQ(RunShell(ProbePath() + " rdf-dump >/dev/null 2>&1"), 2);
    EXPECT_EQ(RunShell(ProbePath() + " rdf-dump " + dir + "/missing.rdf >/dev/null 2>&1"), 1);
}
