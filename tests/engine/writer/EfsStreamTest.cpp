// The encrypted backup stream: golden header bytes, offsets past 4 GiB, block cuts and cancel.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "support/TestSupport.h"
#include "engine/model/EngineCallbacks.h"
#include "engine/writer/EfsStream.h"
#include "platform/ByteReader.h"
#include "platform/FileOutput.h"

namespace {

// Two lowercase digits a byte in memory order, high half first, so a little-endian field reads
// backwards in the expected strings: 0x1244 shows as 44120000.
std::string Hex(const uint8_t* p, size_t n) {
    static const char* digits = "0123456789abcdef";
    std::string s;
    for (size_t i = 0; i < n; ++i) {
        s += digits[p[i] >> 4];
        s += digits[p[i] & 15];
    }
    return s;
}

TEST(EfsHeaders, GoldenBytes) {
    // The length field at byte 50 counts 16 bytes more than the stream: itself, the eight bytes
    // after it and four zeros. So 0x1234 comes out as 0x1244. The whole header is 66 bytes, a size
    // the conversion tests add up again.
    const auto raw = BuildEfsRawHeader(0x1234);
    EXPECT_EQ(Hex(raw.data(), raw.size()),
              "00010000" "52004f0042005300" "0000000000000000" "1e000000" "4e00540046005300"
              "000000000000000000000000" "02000000" "1019" "44120000" "4700550052004500" "00000000");
    const auto data = BuildEfsDataStreamHeader();
    EXPECT_EQ(Hex(data.data(), data.size()),
              "2a000000" "4e00540046005300" "000000000000000000000000" "0e000000" "3a003a0024004400410054004100");
}

TEST(EfsHeaders, BlockHeaderKeepsTheFullOffset) {
    // The arguments are the block's index, the bytes stored in it and the file bytes still left.
    // The valid length is the smaller of the last two, here 65536 of 100000.
    const auto h = BuildEfsBlockHeader(70000, 65536, 100000);
    velta::ByteReader r(h.data(), h.size());
    EXPECT_EQ(r.le32(0), 65536u + 512u);
    EXPECT_EQ(Hex(h.data() + 4, 8), "4700550052004500");
    EXPECT_EQ(r.le64(16), 70000ull * 65536ull);  // past 4 GiB: a 16-bit index would have wrapped
    EXPECT_EQ(r.le32(24), 496u);
    EXPECT_EQ(r.le32(28), 65536u);
    EXPECT_EQ(r.le32(32), 65536u);
    EXPECT_EQ(r.le32(36), 0x10100000u);
    EXPECT_EQ(r.le32(40), 0x0001010Bu);
    EXPECT_EQ(r.le32(44), 65536u);
    for (size_t i = 48; i < h.size(); ++i) ASSERT_EQ(h[i], 0) << i;
    // The offset is the index times 65536 even when the block holds less, and 700 bytes left of
    // 4096 stored give a valid length of 700.
    const auto last = BuildEfsBlockHeader(1, 4096, 700);
    EXPECT_EQ(velta::ByteReader(last.data(), last.size()).le32(28), 700u);
    EXPECT_EQ(velta::ByteReader(last.data(), last.size()).le64(16), 65536u);
}

class CancelAfter : public IFileRecoverCallback {
public:
    explicit CancelAfter(int polls) : m_polls(polls) {}
    int Begin(int, uint64_t) override { return 0; }
    int FilesDone(int) override { return 0; }
    int BytesDone(uint64_t) override { return 0; }
    int BytesUndone(uint32_t) override { return 0; }
    int SetCurrentFile(const char*) override { return 0; }
    // m_polls is how many polls still pass: 0 cancels at the first one, since the count drops to
    // -1 before the test.
    int IsCancelled() override { return --m_polls < 0 ? kCallbackCancelled : kCallbackContinue; }

private:
    int m_polls;
};

struct Converted {
    int result;
    std::string bytes;
};

// Lays out the container as ConvertEfsContainer takes it: raw header, stream, then file data.
// dataBytes is what is stored, fileSize how much of it is valid. Checks here are EXPECT because
// ASSERT cannot be used in a function that returns a value.
Converted Convert(const std::string& dir, const std::string& stream, size_t dataBytes, uint64_t fileSize,
                  IFileRecoverCallback* callback) {
    velta::OutputFolder folder;
    EXPECT_EQ(folder.Open(dir), 0);
    velta::OutputFile container, out;
    EXPECT_EQ(folder.CreateAnonymousFile(container), 0);
    EXPECT_EQ(folder.CreateNewFile("out.EFS", out), 0);
    const auto header = BuildEfsRawHeader(static_cast<uint32_t>(stream.size()));
    container.Write(header.data(), header.size());
    container.Write(stream.data(), stream.size());
    std::string data(dataBytes, '\0');
    // i * 7 alone repeats every 256 bytes, which would make the 65536-byte blocks equal; the
    // second term sets them apart, so a repeated block shows.
    for (size_t i = 0; i < dataBytes; ++i) data[i] = static_cast<char>(i * 7 + i / 65536);
    container.Write(data.data(), data.size());
    Converted c;
    c.result = ConvertEfsContainer(container, out, fileSize, callback);
    out.Close();
    c.bytes = velta::test::ReadFileBytes(dir + "/out.EFS");
    return c;
}

TEST(EfsConversion, BlocksOfWholeMultiplesEndWithoutAnEmptyBlock) {
    const std::string dir = velta::test::ScratchDir("efs");
    const std::string stream(300, 'S');
    const Converted c = Convert(dir, stream, 2 * 65536, 2 * 65536 - 100, nullptr);
    ASSERT_EQ(c.result, 0);
    // Both blocks are written whole although the file ends 100 bytes early; a third header after
    // the exact multiple would add 512 bytes.
    ASSERT_EQ(c.bytes.size(), 66 + 300 + 42 + 2 * (512 + 65536));
    const auto* p = reinterpret_cast<const uint8_t*>(c.bytes.data());
    velta::ByteReader r(p, c.bytes.size());
    EXPECT_EQ(r.le32(50), 316u);
    EXPECT_EQ(c.bytes.substr(66, 300), stream);
    EXPECT_EQ(r.le32(66 + 300), 42u);
    const size_t second = 66 + 300 + 42 + 512 + 65536;
    EXPECT_EQ(r.le64(second + 16), 65536u);
    EXPECT_EQ(r.le32(second + 28), 65536u - 100u);  // the valid bytes of the last block
    EXPECT_EQ(static_cast<uint8_t>(c.bytes[second + 512 + 1]), static_cast<uint8_t>((65537 * 7) + 1));
}

TEST(EfsConversion, ShortLastBlockAndCancel) {
    const std::string dir = velta::test::ScratchDir("efs");
    const Converted c = Convert(dir, std::string(40, 'e'), 65536 + 1024, 65536 + 1000, nullptr);
    ASSERT_EQ(c.result, 0);
    // The last block stores all 1024 bytes left in the container, not just the 1000 valid ones.
    EXPECT_EQ(c.bytes.size(), 66 + 40 + 42 + 512 + 65536 + 512 + 1024);

    const std::string dir2 = velta::test::ScratchDir("efs-cancel");
    CancelAfter cancel(0);
    EXPECT_EQ(Convert(dir2, std::string(40, 'e'), 3 * 65536, 3 * 65536, &cancel).result, 2);
}

TEST(EfsConversion, ContainerWithAnImpossibleLengthFails) {
    const std::string dir = velta::test::ScratchDir("efs");
    velta::OutputFolder folder;
    ASSERT_EQ(folder.Open(dir), 0);
    velta::OutputFile container, out;
    ASSERT_EQ(folder.CreateAnonymousFile(container), 0);
    ASSERT_EQ(folder.CreateNewFile("out.EFS", out), 0);
    auto header = BuildEfsRawHeader(0);
    // The field now claims almost 4 GiB while the container ends after its 66-byte header, so the
    // conversion has to give up with 1.
    velta::ByteWriter(header.data(), header.size()).le32(50, 0xFFFFFFF0u);
    container.Write(header.data(), header.size());
    EXPECT_EQ(ConvertEfsContainer(container, out, 10, nullptr), 1);
}

}  // namespace
