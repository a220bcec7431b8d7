// The ".rdf" container: its exact bytes, an independent reader's view of them, and every error code.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <random>
#include <string>

#include "support/ByteBuilders.h"
#include "support/TestSupport.h"
#include "engine/scanstate/CRSData.h"
#include "engine/scanstate/RdfLayout.h"

#include <zlib.h>

using velta::test::ReadFileBytes;
using velta::test::RunShell;
using velta::test::ScratchDir;
using velta::test::WriteFileBytes;

namespace {

constexpr uint8_t kTailA[8] = {1, 2, 3, 4, 5, 6, 7, 8};
constexpr uint8_t kTailB[8] = {9, 9, 9, 9, 9, 9, 9, 9};
constexpr RdfGuid kSectionA = RdfGuid::FromParts(0x11223344, 0x5566, 0x7788, kTailA);
constexpr RdfGuid kSectionB = RdfGuid::FromParts(0xAABBCCDD, 0xEEFF, 0x0011, kTailB);

std::string Pattern(size_t n) {
    std::string s(n, '\0');
    for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>(i % 251);
    return s;
}

void WriteSection(CRSDataEx& w, const RdfGuid& id, const std::string& payload) {
    ASSERT_TRUE(w.OpenSection(&id));
    if (!payload.empty()) w.Write(payload.data(), static_cast<uint32_t>(payload.size()));
    ASSERT_TRUE(w.CloseSection());
}

std::string ReadSection(CRSDataEx& r, const RdfGuid& id, size_t n) {
    r.OpenSection(&id);
    std::string out(n, '\0');
    if (n > 0) r.Read(out.data(), static_cast<uint32_t>(n));
    r.CloseSection();
    return out;
}

int ErrorOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const IRSException& e) {
        return e.GetErrorCode();
    }
    return 0;
}

using velta::test::Le16At;
using velta::test::Le32At;

// kind 2, "abc", a 10000-byte section and an empty one.
std::string MakeGoldenFile(const std::string& dir) {
    const std::string path = dir + "/golden.rdf";
    CRSDataEx w(CRSData::kWriter);
    EXPECT_TRUE(w.Open(path.c_str(), true));
    EXPECT_TRUE(w.SetStateKind(2));
    EXPECT_TRUE(w.SetDescription("abc"));
    WriteSection(w, kSectionA, Pattern(10000));
    WriteSection(w, kSectionB, "");
    w.Close();
    return path;
}

}  // namespace

TEST(CRSData, GoldenLayout) {
    const std::string bytes = ReadFileBytes(MakeGoldenFile(ScratchDir("rdf")));
    ASSERT_GE(bytes.size(), 124u + 36 + 36);
    std::string header(124, '\0');
    const uint8_t guid[16] = {0xea, 0xf4, 0xb3, 0x1c, 0x05, 0x43, 0xb6, 0x4a, 0xb4, 0xb8, 0x24, 0x4a, 0x33, 0xd9, 0x13, 0xbb};
    std::memcpy(header.data(), guid, 16);
    header[16] = 2;
    header[20] = 3;
    std::memcpy(header.data() + 24, "abc", 3);
    EXPECT_EQ(bytes.substr(0, 124), header);
    EXPECT_EQ(bytes.substr(124, 16), bytes.substr(0, 16));
    EXPECT_EQ(bytes.substr(140, 16), std::string(reinterpret_cast<const char*>(kSectionA.bytes), 16));
    const uint32_t payload = Le32At(bytes, 156);
    // Three compressed blocks; the offsets follow from the stored lengths alone.
    size_t at = 160;
    for (int block = 0; block < 3; ++block) {
        const uint16_t h = Le16At(bytes, at);
        EXPECT_TRUE(h & 0x8000) << block;
        EXPECT_EQ(h & 0x7000, 0) << block;
        EXPECT_EQ(static_cast<uint8_t>(bytes[at + 2]), 0x78) << "zlib header of block " << block;
        at += 2 + (h & 0x0FFF) + 1u;
    }
    EXPECT_EQ(at, 160 + payload);
    // The empty section: a bare 36-byte header with length 0.
    EXPECT_EQ(bytes.size(), at + 36);
    EXPECT_EQ(bytes.substr(at + 16, 16), std::string(reinterpret_cast<const char*>(kSectionB.bytes), 16));
    EXPECT_EQ(Le32At(bytes, at + 32), 0u);
}

TEST(CRSData, IndependentReaderSeesTheSamePayloads) {
    ASSERT_TRUE(velta::test::ToolsInstalled({"python3"}));
    const std::string dir = ScratchDir("rdf");
    const std::string path = MakeGoldenFile(dir);
    std::string out;
    ASSERT_EQ(RunShell("python3 " + velta::test::SourcePath("tests/engine/scanstate/rdf_oracle.py") + " " + path + " " + dir, &out), 0) << out;
    EXPECT_NE(out.find("kind 2 desc abc\n"), std::string::npos) << out;
    EXPECT_NE(out.find("section 44332211665588770102030405060708 "), std::string::npos) << out;
    EXPECT_NE(out.find(" z4096 z4096 z1808\n"), std::string::npos) << out;
    EXPECT_NE(out.find("section ddccbbaaffee11000909090909090909 0 \n"), std::string::npos) << out;
    EXPECT_EQ(ReadFileBytes(dir + "/0.bin"), Pattern(10000));
    EXPECT_EQ(ReadFileBytes(dir + "/1.bin"), "");
    // The same zlib gives the same deflate stream, so the script's own encoding must equal ours byte for byte.
    if (out.find(std::string("zlib ") + zlibVersion() + "\n") != std::string::npos) {
        EXPECT_EQ(ReadFileBytes(dir + "/rebuilt.rdf"), ReadFileBytes(path));
    }

    CRSDataEx r(CRSData::kReader);
    ASSERT_TRUE(r.Open(path.c_str(), false));
    EXPECT_TRUE(r.IsValidFile());
    EXPECT_EQ(r.GetStateKind(), 2u);
    EXPECT_EQ(ReadSection(r, kSectionA, 10000), Pattern(10000));
    // Sections are found wherever they lie, in any order.
    r.OpenSection(&kSectionB);
    EXPECT_EQ(r.GetSectionSize(), 0u);
    char c;
    EXPECT_EQ(ErrorOf([&] { r.Read(&c, 1); }), kRdfErrorShortData);
}

TEST(CRSData, ChunksAreStoredCompressedOnlyWhenThatIsShorter) {
    const std::string dir = ScratchDir("rdf");
    const std::string path = dir + "/blocks.rdf";
    std::string noise(4096, '\0');
    std::mt19937 rng(7);
    for (char& ch : noise) ch = static_cast<char>(rng());
    {
        CRSDataEx w(CRSData::kWriter);
        ASSERT_TRUE(w.Open(path.c_str(), true));
        w.SetStateKind(1);
        WriteSection(w, kSectionA, std::string(4096, '\0'));
        WriteSection(w, kSectionB, noise);
        w.Close();
    }
    const std::string bytes = ReadFileBytes(path);
    const uint16_t zeros = Le16At(bytes, 160);
    EXPECT_TRUE(zeros & 0x8000);
    EXPECT_LT((zeros & 0x0FFF) + 1u, 100u);
    const size_t second = 160 + Le32At(bytes, 156);
    EXPECT_EQ(Le32At(bytes, second + 32), 4098u);
    EXPECT_EQ(Le16At(bytes, second + 36), 0x0FFF);
    CRSDataEx r(CRSData::kReader);
    ASSERT_TRUE(r.Open(path.c_str(), false));
    EXPECT_EQ(ReadSection(r, kSectionB, 4096), noise);
    EXPECT_EQ(ReadSection(r, kSectionA, 4096), std::string(4096, '\0'));
}

TEST(CRSData, LargeSectionCrossesTheWriteBuffer) {
    const std::string path = ScratchDir("rdf") + "/large.rdf";
    std::string payload(1300000, '\0');
    std::mt19937 rng(3);
    for (size_t i = 0; i < payload.size(); ++i) payload[i] = static_cast<char>(i % 4096 < 2048 ? rng() : i);
    {
        CRSDataEx w(CRSData::kWriter);
        ASSERT_TRUE(w.Open(path.c_str(), true));
        w.SetStateKind(1);
        ASSERT_TRUE(w.OpenSection(&kSectionA));
        for (size_t at = 0; at < payload.size(); at += 77777) {
            const size_t n = std::min<size_t>(77777, payload.size() - at);
            w.Write(payload.data() + at, static_cast<uint32_t>(n));
        }
        w.CloseSection();
        w.Close();
    }
    CRSDataEx r(CRSData::kReader);
    ASSERT_TRUE(r.Open(path.c_str(), false));
    r.OpenSection(&kSectionA);
    std::string back(payload.size(), '\0');
    for (size_t at = 0; at < back.size(); at += 1000) r.Read(back.data() + at, static_cast<uint32_t>(std::min<size_t>(1000, back.size() - at)));
    EXPECT_EQ(back, payload);
}

TEST(CRSData, HeaderUpdatesWhileASectionIsOpenKeepTheSectionIntact) {
    const std::string path = ScratchDir("rdf") + "/update.rdf";
    {
        CRSDataEx w(CRSData::kWriter);
        ASSERT_TRUE(w.Open(path.c_str(), true));
        // No header yet: the section still starts after the header's place.
        ASSERT_TRUE(w.OpenSection(&kSectionA));
        w.Write(Pattern(5000).data(), 5000);
        EXPECT_TRUE(w.SetStateKind(3));
        EXPECT_TRUE(w.SetDescription(std::string(150, 'd').c_str()));
        w.Write(Pattern(5000).data(), 5000);
        w.CloseSection();
        w.Close();
    }
    CRSDataEx r(CRSData::kReader);
    ASSERT_TRUE(r.Open(path.c_str(), false));
    EXPECT_TRUE(r.IsValidFile());
    EXPECT_EQ(r.GetStateKind(), 3u);
    char text[128];
    EXPECT_TRUE(r.GetDescription(text, sizeof text));
    EXPECT_EQ(std::string(text), std::string(100, 'd'));
    EXPECT_TRUE(r.GetDescription(text, 10));
    EXPECT_EQ(std::string(text), std::string(9, 'd'));
    EXPECT_EQ(ReadSection(r, kSectionA, 10000), Pattern(5000) + Pattern(5000));
}

TEST(CRSData, ErrorCodes) {
    const std::string dir = ScratchDir("rdf");
    const std::string path = MakeGoldenFile(dir);
    CRSDataEx r(CRSData::kReader);
    ASSERT_TRUE(r.Open(path.c_str(), false));
    char c = 0;
    EXPECT_EQ(ErrorOf([&] { r.Write(&c, 1); }), kRdfErrorMode);
    EXPECT_EQ(ErrorOf([&] { r.GetSectionSize(); }), kRdfErrorNotOpen);
    ASSERT_TRUE(r.Open(path.c_str(), false));
    EXPECT_EQ(ErrorOf([&] { r.Read(&c, 1); }), kRdfErrorNotOpen);
    ASSERT_TRUE(r.Open(path.c_str(), false));
    constexpr uint8_t kTail[8] = {};
    constexpr RdfGuid kMissing = RdfGuid::FromParts(1, 2, 3, kTail);
    EXPECT_EQ(ErrorOf([&] { r.OpenSection(&kMissing); }), kRdfErrorNoSection);
    // The code stays pending on this file...
    EXPECT_EQ(ErrorOf([&] { r.OpenSection(&kSectionA); }), kRdfErrorNoSection);
    // ...and a new Open starts clean.
    ASSERT_TRUE(r.Open(path.c_str(), false));
    EXPECT_EQ(ReadSection(r, kSectionA, 10000), Pattern(10000));

    CRSDataEx w(CRSData::kWriter);
    ASSERT_TRUE(w.Open((dir + "/w.rdf").c_str(), true));
    EXPECT_EQ(ErrorOf([&] { w.GetStateKind(); }), kRdfErrorMode);
    ASSERT_TRUE(w.Open((dir + "/w.rdf").c_str(), true));
    EXPECT_EQ(ErrorOf([&] { w.Read(&c, 1); }), kRdfErrorMode);
    ASSERT_TRUE(w.Open((dir + "/w.rdf").c_str(), true));
    EXPECT_EQ(ErrorOf([&] { w.Write(&c, 1); }), kRdfErrorNotOpen);
    EXPECT_FALSE(w.Open("", true));
    EXPECT_FALSE(r.WriteHeader(nullptr));

    std::string bytes = ReadFileBytes(path);
    bytes[16] = 5;  // state kind 5
    WriteFileBytes(dir + "/kind5.rdf", bytes);
    ASSERT_TRUE(r.Open((dir + "/kind5.rdf").c_str(), false));
    EXPECT_FALSE(r.IsValidFile());
    EXPECT_EQ(ErrorOf([&] { r.GetStateKind(); }), kRdfErrorRange);
    bytes[16] = 2;
    bytes[20] = static_cast<char>(150);  // description length 150
    WriteFileBytes(dir + "/desc150.rdf", bytes);
    ASSERT_TRUE(r.Open((dir + "/desc150.rdf").c_str(), false));
    char text[200];
    EXPECT_EQ(ErrorOf([&] { r.GetDescription(text, sizeof text); }), kRdfErrorRange);
    WriteFileBytes(dir + "/short.rdf", bytes.substr(0, 100));
    ASSERT_TRUE(r.Open((dir + "/short.rdf").c_str(), false));
    EXPECT_FALSE(r.IsValidFile());
    EXPECT_EQ(r.GetStateKind(), 0u);
    // A payload cut short by the end of the file: refused as soon as any section is opened.
    WriteFileBytes(dir + "/cut.rdf", ReadFileBytes(path).substr(0, 124 + 36 + 50));
    ASSERT_TRUE(r.Open((dir + "/cut.rdf").c_str(), false));
    EXPECT_EQ(ErrorOf([&] { r.OpenSection(&kSectionA); }), kRdfErrorShortData);
    EXPECT_FALSE(r.Open((dir + "/missing.rdf").c_str(), false));

    // A disk that takes no more bytes.
    if (w.Open("/dev/full", false)) {
        EXPECT_EQ(ErrorOf([&] { w.OpenSection(&kSectionA); }), kRdfErrorWrite);
        EXPECT_EQ(ErrorOf([&] { w.SetStateKind(1); }), kRdfErrorWrite);
        w.Close();
    }
}

TEST(CRSData, FirstOfTwoSectionsWithOneGuidWins) {
    const std::string path = ScratchDir("rdf") + "/twice.rdf";
    CRSDataEx w(CRSData::kWriter);
    ASSERT_TRUE(w.Open(path.c_str(), true));
    w.SetStateKind(1);
    WriteSection(w, kSectionA, "first");
    WriteSection(w, kSectionA, "second");
    w.Close();
    // Appending to an existing file keeps what is there.
    ASSERT_TRUE(w.Open(path.c_str(), false));
    WriteSection(w, kSectionB, "third");
    w.Close();
    CRSDataEx r(CRSData::kReader);
    ASSERT_TRUE(r.Open(path.c_str(), false));
    EXPECT_EQ(ReadSection(r, kSectionA, 5), "first");
    EXPECT_EQ(ReadSection(r, kSectionB, 5), "third");
}

TEST(CRSData, HugeSkipLengthsEndAtTheEndOfTheFile) {
    const std::string dir = ScratchDir("rdf");
    std::string bytes = ReadFileBytes(MakeGoldenFile(dir));
    for (int i = 0; i < 4; ++i) bytes[156 + i] = static_cast<char>(0xFF);
    WriteFileBytes(dir + "/skip.rdf", bytes);
    CRSDataEx r(CRSData::kReader);
    ASSERT_TRUE(r.Open((dir + "/skip.rdf").c_str(), false));
    EXPECT_EQ(ErrorOf([&] { r.OpenSection(&kSectionB); }), kRdfErrorShortData);
}

// Bytes after the last section are damage to the reader, whichever section it opens, and to the whole-file check
// alike; a whole empty section there is none.
TEST(CRSData, BytesAfterTheLastSectionAreDamage) {
    const std::string dir = ScratchDir("rdf");
    const std::string bytes = ReadFileBytes(MakeGoldenFile(dir));
    const std::string signature(reinterpret_cast<const char*>(kRdfFileGuid.bytes), 16);
    const std::string idA(reinterpret_cast<const char*>(kSectionA.bytes), 16);
    struct Case {
        const char* what;
        std::string tail;
        int code;
    };
    const Case cases[] = {
        {"nothing", "", 0},
        {"one zero byte", std::string(1, '\0'), kRdfErrorShortData},
        {"35 bytes", std::string(35, 'x'), kRdfErrorShortData},
        {"36 bytes without the signature", std::string(36, 'x'), kRdfErrorDamaged},
        {"4096 zero bytes", std::string(4096, '\0'), kRdfErrorDamaged},
        {"an empty section", signature + idA + velta::test::Le32(0), 0},
        {"a section header without its payload", signature + idA + velta::test::Le32(1), kRdfErrorShortData},
    };
    for (const Case& c : cases) {
        const std::string path = dir + "/tail.rdf";
        WriteFileBytes(path, bytes + c.tail);
        CRSDataEx r(CRSData::kReader);
        ASSERT_TRUE(r.Open(path.c_str(), false));
        EXPECT_EQ(ErrorOf([&] { EXPECT_EQ(ReadSection(r, kSectionA, 10000), Pattern(10000)); }), c.code) << c.what;
        ASSERT_TRUE(r.Open(path.c_str(), false));
        EXPECT_EQ(ErrorOf([&] { ReadSection(r, kSectionB, 0); }), c.code) << c.what;
        RdfFileSummary s;
        std::string error;
        EXPECT_EQ(ScanRdfLayout(path, s, error), c.code == 0) << c.what << ": " << error;
    }
}

TEST(CRSData, SingletonsKeepTheirModes) {
    EXPECT_EQ(GetRdfReader(), GetRdfReader());
    EXPECT_EQ(GetRdfReader()->GetMode(), CRSData::kReader);
    EXPECT_EQ(GetRdfWriter()->GetMode(), CRSData::kWriter);
}

namespace {

struct StoredBlock {
    size_t at;  // of its 2-byte header in the file
    uint16_t header;
    size_t stored;
};

// The blocks of every section, walked from the stored lengths.
std::vector<StoredBlock> BlocksOf(const std::string& bytes, std::vector<size_t>& sectionEnds) {
    std::vector<StoredBlock> blocks;
    for (size_t at = 124; at + 36 <= bytes.size();) {
        const size_t end = at + 36 + Le32At(bytes, at + 32);
        for (size_t p = at + 36; p < end;) {
            const uint16_t h = Le16At(bytes, p);
            blocks.push_back({p, h, (h & 0x0FFFu) + 1u});
            p += 2 + blocks.back().stored;
        }
        sectionEnds.push_back(end);
        at = end;
    }
    return blocks;
}

// Both sections as a load reads them, or the code it stopped with.
int LoadBoth(const std::string& path, const std::string& a, const std::string& b) {
    CRSDataEx r(CRSData::kReader);
    if (!r.Open(path.c_str(), false)) return -1;
    return ErrorOf([&] {
        if (ReadSection(r, kSectionA, a.size()) != a || ReadSection(r, kSectionB, b.size()) != b) throw CRSException(-2);
    });
}

}  // namespace

// A damaged file is refused by the reader and by the whole-file check alike; it never reads as other bytes.
TEST(CRSData, DamagedBlocksAreRefusedNeverReadAsOtherData) {
    const std::string dir = ScratchDir("rdf");
    const std::string path = dir + "/whole.rdf";
    std::string noise(4096, '\0');
    std::mt19937 rng(11);
    for (char& ch : noise) ch = static_cast<char>(rng());
    std::string text;
    while (text.size() < 2 * 4096 + 1000) text += "candidate " + std::to_string(text.size() * 7919 % 100003) + " sector\n";
    text.resize(2 * 4096 + 1000);
    // Section A: two compressed whole chunks, a raw one, a short compressed last one; B: one short chunk.
    const std::string a = text.substr(0, 8192) + noise + text.substr(8192);
    const std::string b = text.substr(0, 700);
    {
        CRSDataEx w(CRSData::kWriter);
        ASSERT_TRUE(w.Open(path.c_str(), true));
        ASSERT_TRUE(w.SetStateKind(1));
        WriteSection(w, kSectionA, a);
        WriteSection(w, kSectionB, b);
        w.Close();
        ASSERT_FALSE(w.WriteFailed());
    }
    const std::string bytes = ReadFileBytes(path);
    ASSERT_EQ(LoadBoth(path, a, b), 0);
    RdfFileSummary summary;
    std::string error;
    ASSERT_TRUE(ScanRdfLayout(path, summary, error)) << error;
    std::vector<size_t> sectionEnds;
    const std::vector<StoredBlock> blocks = BlocksOf(bytes, sectionEnds);
    ASSERT_EQ(blocks.size(), 5u);
    ASSERT_EQ(blocks[2].header, 0x0FFF) << "the random chunk is stored raw";

    const std::string bad = dir + "/bad.rdf";
    // Each damage: refused by both, or (a flip in a stream's unused last bits) the same bytes for both.
    auto check = [&](const std::string& damaged, const std::string& what, bool mustRefuse) {
        WriteFileBytes(bad, damaged);
        const int code = LoadBoth(bad, a, b);
        RdfFileSummary s;
        std::string e;
        const bool whole = ScanRdfLayout(bad, s, e);
        EXPECT_NE(code, -2) << what << ": read as other bytes";
        EXPECT_EQ(code == 0, whole) << what << ": the check and the reader disagree (" << e << ")";
        if (mustRefuse) {
            EXPECT_NE(code, 0) << what;
        }
        return code != 0;
    };
    int refused = 0, flips = 0;
    for (size_t i = 0; i < blocks.size(); ++i) {
        const StoredBlock& blk = blocks[i];
        std::string flagFlipped = bytes;
        flagFlipped[blk.at + 1] = static_cast<char>(flagFlipped[blk.at + 1] ^ 0x80);
        check(flagFlipped, "bit 15 of block " + std::to_string(i), true);
        if (!(blk.header & 0x8000)) continue;
        for (size_t k = 0; k < blk.stored; ++k) {
            std::string flipped = bytes;
            const size_t at = blk.at + 2 + k;
            flipped[at] = static_cast<char>(flipped[at] ^ (1u << (k % 8)));
            // The last four bytes are the Adler-32: no flip there leaves the stream's check whole.
            refused += check(flipped, "byte " + std::to_string(k) + " of block " + std::to_string(i), k + 4 >= blk.stored);
            ++flips;
        }
    }
    EXPECT_GT(refused, flips * 9 / 10) << "only the unused bits of a stream's last byte may flip unseen";
    // Cuts at every block and section boundary, and inside the last block.
    for (const StoredBlock& blk : blocks) check(bytes.substr(0, blk.at), "cut at " + std::to_string(blk.at), true);
    for (size_t end : sectionEnds) {
        if (end == bytes.size()) continue;
        WriteFileBytes(bad, bytes.substr(0, end));
        EXPECT_EQ(LoadBoth(bad, a, b), kRdfErrorNoSection);
        RdfFileSummary s;
        ASSERT_TRUE(ScanRdfLayout(bad, s, error)) << error;
        EXPECT_FALSE(HasRdfSection(s, kSectionB));
    }
    check(bytes.substr(0, bytes.size() - 1), "cut inside the last block", true);
}

// A whole chunk that gives fewer bytes is damage wherever it is not the section's last.
TEST(CRSData, ShortBlockBeforeTheLastIsDamage) {
    const std::string dir = ScratchDir("rdf");
    // A hand-made section of two raw blocks: 10 bytes, then 5.
    std::string bytes = ReadFileBytes(MakeGoldenFile(dir)).substr(0, 124);
    std::string payload;
    for (const std::string& chunk : {std::string("0123456789"), std::string("abcde")}) {
        payload += static_cast<char>(chunk.size() - 1);
        payload += '\0';
        payload += chunk;
    }
    std::string head = bytes.substr(0, 16) + std::string(reinterpret_cast<const char*>(kSectionA.bytes), 16) + std::string(4, '\0');
    head[32] = static_cast<char>(payload.size());
    WriteFileBytes(dir + "/short.rdf", bytes + head + payload);
    CRSDataEx r(CRSData::kReader);
    ASSERT_TRUE(r.Open((dir + "/short.rdf").c_str(), false));
    r.OpenSection(&kSectionA);
    std::string out(15, '\0');
    EXPECT_EQ(ErrorOf([&] { r.Read(out.data(), 15); }), kRdfErrorDamaged);
    RdfFileSummary s;
    std::string error;
    EXPECT_FALSE(ScanRdfLayout(dir + "/short.rdf", s, error));
    EXPECT_NE(error.find("damaged block"), std::string::npos) << error;
}
