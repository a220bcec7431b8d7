// The codec wrappers against the real tools: what we write they read, and what they write we read.
#include <gtest/gtest.h>
#include <memory>
#include <random>
#include <zlib.h>

#include "storage/codec/CLZMACompressor.h"
#include "storage/codec/ICompressor.h"
#include "support/TestSupport.h"

using velta::test::HaveTool;
using velta::test::ReadFileBytes;
using velta::test::RunShell;
using velta::test::ScratchDir;
using velta::test::WriteFileBytes;

namespace {

constexpr uint32_t kBlockBytes = 131072;
// 262 bytes more than a block. The whole packed block has to fit, as CompressLikeTheWriter has
// only this one buffer.
constexpr uint32_t kOutputRoom = 131334;

// A block of mixed text and noise, so that every codec has work to do.
std::string SampleBlock() {
    std::string s;
    // The fixed seed gives the same block on every run, so a failure can be repeated.
    std::mt19937 rng(7);
    while (s.size() < kBlockBytes) {
        s += "Velta sector " + std::to_string(s.size()) + " ";
        for (int i = 0; i < 16; ++i) s.push_back(static_cast<char>(rng() & 0x3F));
    }
    s.resize(kBlockBytes);
    return s;
}

// The image writer's calling pattern; an empty result means a codec step failed.
std::string CompressLikeTheWriter(ICompressor& c, int level, const std::string& input) {
    std::string out(kOutputRoom, '\0');
    if (c.Init(level, 0x800000) != 0) return {};
    c.SetInput(input.data(), static_cast<uint32_t>(input.size()));
    uint8_t* position = reinterpret_cast<uint8_t*>(out.data());
    uint32_t avail = kOutputRoom;
    // Each turn resumes where the last one stopped writing: the codec may take the input in
    // several steps, and the output pointer and room are carried over from it.
    while (c.HasInput()) {
        c.SetOutput(position, avail);
        if (c.Code(false) < 0) return {};
        position = static_cast<uint8_t*>(c.GetOutPtr());
        avail = c.GetAvailOut();
    }
    // Finishing is a separate call once the input is used up. It has to complete the stream in one
    // go, since nothing calls it again.
    if (c.Code(true) < 0) return {};
    avail = c.GetAvailOut();
    c.End();
    out.resize(kOutputRoom - avail);
    return out;
}

// Returns the codec's own result, so a finished stream gives Z_STREAM_END for zlib, 4 for bzip2
// and 1 for lzma; failures are negative. One Run() has to finish the whole input, and out is
// trimmed to the bytes produced. method must be one CreateDecompressor() knows, as its result is
// used unchecked.
int DecompressWith(int method, const std::string& input, std::string& out) {
    std::unique_ptr<IDecompressor> d(CreateDecompressor(method));
    // The spare 1024 bytes let output that is too long show up as a wrong size.
    out.assign(kBlockBytes + 1024, '\0');
    d->Init();
    d->SetInput(input.data(), static_cast<uint32_t>(input.size()));
    d->SetOutput(out.data(), static_cast<uint32_t>(out.size()));
    const int rc = d->Run();
    out.resize(out.size() - d->GetAvailOut());
    d->End();
    return rc;
}

}  // namespace

TEST(CodecFactory, MethodTable) {
    EXPECT_EQ(CreateCompressor(0), nullptr);
    EXPECT_EQ(CreateDecompressor(0), nullptr);
    EXPECT_EQ(CreateDecompressor(7), nullptr);
    EXPECT_EQ(CreateCompressor(4), nullptr);
    const char* names[] = {nullptr, "bzip2", "zlib", "lzma"};
    for (int method = 1; method <= 3; ++method) {
        std::unique_ptr<ICompressor> c(CreateCompressor(method));
        ASSERT_NE(c, nullptr);
        EXPECT_STREQ(c->GetCodecName(), names[method]);
        EXPECT_NE(std::unique_ptr<IDecompressor>(CreateDecompressor(method)), nullptr);
    }
    EXPECT_STREQ(std::unique_ptr<ICompressor>(CreateZlibCompressor())->GetCodecName(), "zlib");
}

TEST(CZlibCompressor, LevelsAndDefault) {
    std::unique_ptr<ICompressor> c(CreateZlibCompressor());
    // Levels run from -1 to 9; the values just outside are refused with zlib's Z_STREAM_ERROR, -2,
    // and the same object still works afterwards.
    EXPECT_EQ(c->Init(10, 0), -2);
    EXPECT_EQ(c->Init(-2, 0), -2);
    const std::string input = SampleBlock();
    const std::string ours = CompressLikeTheWriter(*c, -1, input);
    ASSERT_FALSE(ours.empty());
    std::string reference(compressBound(input.size()), '\0');
    uLongf length = reference.size();
    ASSERT_EQ(compress2(reinterpret_cast<Bytef*>(reference.data()), &length,
                        reinterpret_cast<const Bytef*>(input.data()), input.size(), 6), Z_OK);
    reference.resize(length);
    // Level -1 is zlib's default, 6. Equal bytes also pin the stream header and the other deflate
    // settings.
    EXPECT_EQ(ours, reference);
}

TEST(CZlibCompressor, PythonInflatesOurBlock) {
    ASSERT_TRUE(velta::test::ToolsInstalled({"python3"}));
    const std::string dir = ScratchDir("codec-zlib");
    std::unique_ptr<ICompressor> c(CreateZlibCompressor());
    const std::string input = SampleBlock();
    WriteFileBytes(dir + "/block.z", CompressLikeTheWriter(*c, 5, input));
    std::string out;
    // zlib.decompress() raises on a cut stream or a wrong checksum, so exit code 0 already says
    // the stream is complete.
    ASSERT_EQ(RunShell("python3 -c \"import sys,zlib;sys.stdout.buffer.write(zlib.decompress(open('" + dir +
                           "/block.z','rb').read()))\"", &out), 0);
    EXPECT_EQ(out, input);
}

TEST(czlibdecompressor, ReadsPythonOutputAndRejectsOtherBytes) {
    ASSERT_TRUE(velta::test::ToolsInstalled({"python3"}));
    const std::string dir = ScratchDir("codec-zlib-in");
    const std::string input = SampleBlock();
    WriteFileBytes(dir + "/plain", input);
    ASSERT_EQ(RunShell("python3 -c \"import zlib;open('" + dir + "/plain.z','wb').write(zlib.compress(open('" + dir +
                       "/plain','rb').read(),9))\""), 0);
    std::string out;
    EXPECT_EQ(DecompressWith(kCompressZlib, ReadFileBytes(dir + "/plain.z"), out), Z_STREAM_END);
    EXPECT_EQ(out, input);
    // The sample begins with 'V', 0x56, whose low four bits name method 6 where a zlib header
    // needs 8.
    EXPECT_LT(DecompressWith(kCompressZlib, input, out), 0);
}

TEST(CBzip2Compressor, ToolReadsOursAndWeReadTheTool) {
    ASSERT_TRUE(velta::test::ToolsInstalled({"bzip2"}));
    const std::string dir = ScratchDir("codec-bzip2");
    const std::string input = SampleBlock();
    std::unique_ptr<ICompressor> c(CreateCompressor(kCompressBzip2));
    EXPECT_LT(c->Init(10, 0), 0);
    WriteFileBytes(dir + "/ours.bz2", CompressLikeTheWriter(*c, 9, input));
    std::string out;
    ASSERT_EQ(RunShell("bzip2 -dc " + dir + "/ours.bz2", &out), 0);
    EXPECT_EQ(out, input);

    WriteFileBytes(dir + "/plain", input);
    ASSERT_EQ(RunShell("bzip2 -kc " + dir + "/plain > " + dir + "/theirs.bz2"), 0);
    // 4 is BZ_STREAM_END: the end of the stream was reached and its checksum matched.
    EXPECT_EQ(DecompressWith(kCompressBzip2, ReadFileBytes(dir + "/theirs.bz2"), out), 4);
    EXPECT_EQ(out, input);
    EXPECT_LT(DecompressWith(kCompressBzip2, input, out), 0);
}

TEST(CLZMACompressor, XzReadsOurBlockOnceTheSizeFieldIsIn) {
    ASSERT_TRUE(velta::test::ToolsInstalled({"xz"}));
    const std::string dir = ScratchDir("codec-lzma");
    const std::string input = SampleBlock();
    std::unique_ptr<ICompressor> c(CreateCompressor(kCompressLzma));
    const std::string ours = CompressLikeTheWriter(*c, 5, input);
    ASSERT_GT(ours.size(), kLzmaPropertiesSize);
    // The byte packs (pb * 5 + lp) * 9 + lc: (2 * 5 + 0) * 9 + 3 = 93 = 0x5D.
    EXPECT_EQ(static_cast<uint8_t>(ours[0]), 0x5D);  // lc 3, lp 0, pb 2
    // The size is little-endian, 0x00800000 as passed to Init(). The explicit length 4 keeps the
    // zero bytes in the literal.
    EXPECT_EQ(ours.substr(1, 4), std::string("\x00\x00\x80\x00", 4));  // 8 MiB dictionary
    // The .lzma format carries an 8-byte size; all ones means "unknown, ended by the end marker".
    WriteFileBytes(dir + "/ours.lzma", ours.substr(0, 5) + std::string(8, '\xFF') + ours.substr(5));
    std::string out;
    ASSERT_EQ(RunShell("xz --format=lzma -dc " + dir + "/ours.lzma", &out), 0);
    EXPECT_EQ(out, input);
}

TEST(clzmadecompressor, ReadsXzOutputWithoutItsSizeField) {
    ASSERT_TRUE(velta::test::ToolsInstalled({"xz"}));
    const std::string dir = ScratchDir("codec-lzma-in");
    const std::string input = SampleBlock();
    WriteFileBytes(dir + "/plain", input);
    ASSERT_EQ(RunShell("xz --format=lzma -kc " + dir + "/plain > " + dir + "/theirs.lzma"), 0);
    const std::string theirs = ReadFileBytes(dir + "/theirs.lzma");
    // Five bytes of properties and eight of size make 13; substr(13) throws on a string shorter
    // than that.
    ASSERT_GT(theirs.size(), 13u);
    std::string out;
    // Cutting out bytes 5 to 12 leaves the layout our compressor writes. Without a size the
    // decoder stops at the end marker, hence 1.
    EXPECT_EQ(DecompressWith(kCompressLzma, theirs.substr(0, 5) + theirs.substr(13), out), 1);
    EXPECT_EQ(out, input);
    // 0xFF is no valid properties byte: the highest is (4 * 5 + 4) * 9 + 8 = 224.
    EXPECT_LT(DecompressWith(kCompressLzma, std::string(64, '\xFF'), out), 0);
}

TEST(clzmadecompressor, KeepsStateAcrossCalls) {
    std::unique_ptr<ICompressor> c(CreateCompressor(kCompressLzma));
    const std::string input = SampleBlock();
    const std::string packed = CompressLikeTheWriter(*c, 5, input);
    std::unique_ptr<IDecompressor> d(CreateDecompressor(kCompressLzma));
    // Exactly one block of room, so the end marker has to be taken in with the output already
    // full.
    std::string out(input.size(), '\0');
    d->Init();
    // Set once before the loop: the decoder keeps its place in the output while only the input is
    // renewed.
    d->SetOutput(out.data(), static_cast<uint32_t>(out.size()));
    int rc = 0;
    // Feed three bytes at a time, so the properties header itself is split.
    for (size_t at = 0; at < packed.size() && rc == 0; at += 3) {
        // The last piece may be one or two bytes. The five header bytes arrive as 3 + 2.
        d->SetInput(packed.data() + at, static_cast<uint32_t>(std::min<size_t>(3, packed.size() - at)));
        rc = d->Run();
    }
    EXPECT_EQ(rc, 1);
    EXPECT_EQ(d->GetAvailOut(), 0u);
    EXPECT_EQ(out, input);
}

TEST(CLZMACompressor, SmallOutputRoomAndEndWhileRunning) {
    std::unique_ptr<ICompressor> c(CreateCompressor(kCompressLzma));
    const std::string input = SampleBlock();
    ASSERT_EQ(c->Init(5, 1 << 20), 0);
    c->SetInput(input.data(), static_cast<uint32_t>(input.size()));
    std::string out;
    char room[3];
    int rc = 0;
    while (rc == 0) {
        c->SetOutput(room, sizeof room);
        // Asks to finish only when no input is left, judged anew on each turn. 0 means there is
        // more to do, 1 that the stream is complete.
        rc = c->Code(c->HasInput() == 0);
        out.append(room, sizeof room - c->GetAvailOut());
    }
    EXPECT_EQ(rc, 1);
    std::string back;
    EXPECT_EQ(DecompressWith(kCompressLzma, out, back), 1);
    EXPECT_EQ(back, input);
    // Ending a coder in the middle of its work must not hang or leak.
    ASSERT_EQ(c->Init(5, 1 << 20), 0);
    c->SetInput(input.data(), 1000);
    c->SetOutput(room, 1);
    EXPECT_EQ(c->Code(false), 0);
    EXPECT_EQ(c->End(), 0);
    // After End() there is no running coder, so Code() fails instead of carrying on with the input
    // set before.
    EXPECT_EQ(c->Code(false), -1);
}
