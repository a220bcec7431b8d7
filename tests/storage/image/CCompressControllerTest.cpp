// The image writer: header and index bytes, slicing, the run page's cancel and new-slice requests, failures.
#include "storage/image/CCompressController.h"

#include <csignal>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "ImageTestSupport.h"
#include "platform/Log.h"
#include "storage/device/CBasicPartitionDevice.h"
#include "storage/image/CImageFileDeviceWithDecompress.h"

using namespace velta::test;

namespace {

uint64_t FileSize(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? static_cast<uint64_t>(st.st_size) : 0;
}

bool Exists(const std::string& path) { return ::access(path.c_str(), F_OK) == 0; }

}  // namespace

TEST(ImageWriter, StoredImageHasTheExactHeaderIndexAndSliceBytes) {
    const std::string dir = ScratchDir("img");
    MemoryDevice source = MemoryDevice::Stamped(1000);
    ASSERT_TRUE(WriteImage(source, dir + "/a.edi", {}));

    const std::string index = ReadFileBytes(dir + "/a.edi");
    ASSERT_EQ(index.size(), 512u + 4 * 4);
    EXPECT_EQ(index.substr(0, 12), std::string("test source\0", 12));
    EXPECT_EQ(index.substr(260, 20), std::string("\0\0\0\0\xff\0\0\0\x01\0\0\0\x04\0\0\0\x04\0\0\0", 20));
    EXPECT_EQ(index.substr(12, 248), std::string(248, '\0'));
    EXPECT_EQ(index.substr(280, 232), std::string(232, '\0'));
    EXPECT_EQ(Le32At(index, 512), 131072u);
    EXPECT_EQ(Le32At(index, 516), 2u * 131072);
    EXPECT_EQ(Le32At(index, 520), 3u * 131072);
    EXPECT_EQ(Le32At(index, 524), 3u * 131072 + 232 * 512);

    EXPECT_EQ(ReadFileBytes(dir + "/a.edp"), dir + "/a.part0.edf\r\n");
    const std::string slice = ReadFileBytes(dir + "/a.part0.edf");
    ASSERT_EQ(slice.size(), 512u + 1000 * 512);
    EXPECT_EQ(slice.substr(0, 512), std::string(512, '\0'));
    EXPECT_EQ(slice.substr(512), source.Contents());
}

TEST(ImageWriter, SlicesOfTwoThousandSectorsHoldSevenBlocks) {
    const std::string dir = ScratchDir("img");
    MemoryDevice source = MemoryDevice::Stamped(2048);
    ImageOptions o;
    o.sliceSectors = 2048;
    ASSERT_TRUE(WriteImage(source, dir + "/b.edi", o));
    const std::string index = ReadFileBytes(dir + "/b.edi");
    EXPECT_EQ(Le32At(index, 268), 2u);
    EXPECT_EQ(Le32At(index, 272), 8u);
    EXPECT_EQ(Le32At(index, 276), 7u);
    EXPECT_EQ(Le32At(index, 280), 1u);
    EXPECT_EQ(Le32At(index, 512 + 4 * 6), 7u * 131072);
    EXPECT_EQ(Le32At(index, 512 + 4 * 7), 131072u);
    EXPECT_EQ(FileSize(dir + "/b.part0.edf"), 512u + 7 * 131072);
    EXPECT_EQ(FileSize(dir + "/b.part1.edf"), 512u + 131072);
    EXPECT_EQ(ReadFileBytes(dir + "/b.edp"), dir + "/b.part0.edf\r\n" + dir + "/b.part1.edf\r\n");
}

TEST(ImageWriter, RunPageCancelAndNewSliceRequestsShapeTheImage) {
    const std::string dir = ScratchDir("img");
    MemoryDevice source = MemoryDevice::Stamped(8 * 256);

    ScriptedCallBack slicing;
    slicing.newSliceAt = 3;
    ImageOptions o;
    o.callback = &slicing;
    ASSERT_TRUE(WriteImage(source, dir + "/n.edi", o));
    std::string index = ReadFileBytes(dir + "/n.edi");
    EXPECT_EQ(Le32At(index, 268), 2u);
    EXPECT_EQ(Le32At(index, 276), 3u);
    EXPECT_EQ(Le32At(index, 280), 5u);
    EXPECT_EQ(Le32At(index, 512 + 4 * 3), 131072u);
    EXPECT_TRUE(slicing.begun);
    EXPECT_EQ(slicing.beginFirst, 0u);
    EXPECT_EQ(slicing.beginTotal, 8u);
    EXPECT_EQ(slicing.done, (std::vector<uint64_t>{0, 1, 2, 3, 4, 5, 6, 7}));
    EXPECT_EQ(slicing.written, std::vector<uint32_t>(8, 131072));
    EXPECT_EQ(slicing.pumps, 8);

    ScriptedCallBack cancelling;
    cancelling.cancelAt = 5;
    o.callback = &cancelling;
    ASSERT_TRUE(WriteImage(source, dir + "/c.edi", o));
    index = ReadFileBytes(dir + "/c.edi");
    // A cancelled image counts its blocks in the slice table and is not finished: it has no total.
    EXPECT_EQ(Le32At(index, 268), 1u);
    EXPECT_EQ(Le32At(index, 272), 0u);
    EXPECT_EQ(Le32At(index, 276), 5u);
    EXPECT_EQ(index.size(), 512u + 5 * 4);
    CImageFileDeviceWithDecompress image((dir + "/c.edi").c_str());
    EXPECT_EQ(image.GetTotalSectors(), 5u * 256);
    EXPECT_TRUE(image.IsUnfinished());
}

TEST(ImageWriter, PathsThatCannotHaveASliceListFailWithoutWriting) {
    const std::string dir = ScratchDir("img");
    ASSERT_EQ(::mkdir((dir + "/my.folder").c_str(), 0755), 0);
    MemoryDevice source = MemoryDevice::Stamped(10);
    std::string error;
    EXPECT_FALSE(WriteImage(source, dir + "/noext", {}, &error));
    EXPECT_NE(error.find("has no \".\""), std::string::npos) << error;
    EXPECT_FALSE(Exists(dir + "/noext"));
    // A "." in a folder name is not the file's extension: nothing lands beside the folder.
    EXPECT_FALSE(WriteImage(source, dir + "/my.folder/image", {}, &error));
    EXPECT_FALSE(Exists(dir + "/my.edp"));
    EXPECT_FALSE(Exists(dir + "/my.part0.edf"));
    EXPECT_FALSE(WriteImage(source, dir + "/list.edp", {}, &error));
    EXPECT_NE(error.find("names the image's slice list"), std::string::npos) << error;
    EXPECT_FALSE(Exists(dir + "/list.edp"));
}

TEST(ImageWriter, RefusesSliceSizesThatCannotHoldABlockOrOverflowOffsets) {
    const std::string dir = ScratchDir("img");
    MemoryDevice source = MemoryDevice::Stamped(10);
    for (uint32_t sectors : {0u, 100u, 257u, 0x7FFFF9u}) {
        ImageOptions o;
        o.sliceSectors = sectors;
        std::string error;
        EXPECT_FALSE(WriteImage(source, dir + "/s.edi", o, &error)) << sectors;
        EXPECT_NE(error.find("slice size"), std::string::npos) << error;
    }
    ImageOptions o;
    o.sliceSectors = kImageMinSliceSectors;
    EXPECT_TRUE(WriteImage(source, dir + "/s.edi", o));
}

TEST(ImageWriter, FiftyNineSlicesFitAndASixtiethFailsTheJob) {
    const std::string dir = ScratchDir("img");
    ImageOptions o;
    o.sliceSectors = kImageMinSliceSectors;  // one raw block a slice
    MemoryDevice fits = MemoryDevice::Stamped(59 * 256);
    ASSERT_TRUE(WriteImage(fits, dir + "/f.edi", o));
    const std::string index = ReadFileBytes(dir + "/f.edi");
    EXPECT_EQ(Le32At(index, 268), 59u);
    EXPECT_EQ(Le32At(index, 508), 1u);
    // With 59 slices the header's last word is 1: block 0 must still start at 0.
    CImageFileDeviceWithDecompress image((dir + "/f.edi").c_str());
    std::string back(59 * 256 * 512, '\x55');
    ASSERT_TRUE(image.ReadSectors(back.data(), 0, 59 * 256));
    EXPECT_TRUE(back == fits.Contents());

    MemoryDevice tooMany = MemoryDevice::Stamped(60 * 256);
    std::string error;
    EXPECT_FALSE(WriteImage(tooMany, dir + "/t.edi", o, &error));
    EXPECT_NE(error.find("slice size is too small for this source"), std::string::npos) << error;
    EXPECT_FALSE(Exists(dir + "/t.part59.edf"));
}

// Never finishes and never uses input: the writer must give up and store the block raw.
class StallingCompressor : public ICompressor {
public:
    int Init(int, uint32_t) override { return 0; }
    int End() override { return 0; }
    int Code(bool) override { return 0; }
    void SetInput(const void*, uint32_t length) override { m_in = length; }
    void SetOutput(void* data, uint32_t room) override { m_out = data, m_room = room; }
    void* GetOutPtr() override { return m_out; }
    uint32_t HasInput() override { return m_in; }
    uint32_t GetAvailOut() override { return m_room; }
    const char* GetCodecName() override { return "stall"; }
    const char* GetErrorText(int) override { return ""; }

private:
    uint32_t m_in = 0, m_room = 0;
    void* m_out = nullptr;
};

TEST(ImageWriter, BlocksThatDoNotCompressToACompleteStreamAreStoredRaw) {
    const std::string noise = NoiseBytes(kImageBlockBytes, 7);
    std::vector<uint8_t> out(kImageStoredBlockRoom);
    StallingCompressor stall;
    EXPECT_EQ(CCompressController::CompressBlock(&stall, 1, reinterpret_cast<const uint8_t*>(noise.data()),
                                                 kImageBlockBytes, out.data()), kImageBlockBytes);
    EXPECT_EQ(std::memcmp(out.data(), noise.data(), kImageBlockBytes), 0);
    // bzip2 of noise needs more room than a stored block has: a cut stream would lose the block's end.
    std::unique_ptr<ICompressor> bzip2(CreateCompressor(kCompressBzip2));
    EXPECT_EQ(CCompressController::CompressBlock(bzip2.get(), 1, reinterpret_cast<const uint8_t*>(noise.data()),
                                                 kImageBlockBytes, out.data()), kImageBlockBytes);
    EXPECT_EQ(std::memcmp(out.data(), noise.data(), kImageBlockBytes), 0);
    // A level the codec refuses stores raw too.
    std::unique_ptr<ICompressor> zlib(CreateCompressor(kCompressZlib));
    const std::string text(kImageBlockBytes, 'a');
    EXPECT_EQ(CCompressController::CompressBlock(zlib.get(), 10, reinterpret_cast<const uint8_t*>(text.data()),
                                                 kImageBlockBytes, out.data()), kImageBlockBytes);
    EXPECT_LT(CCompressController::CompressBlock(zlib.get(), 9, reinterpret_cast<const uint8_t*>(text.data()),
                                                 kImageBlockBytes, out.data()), 1000u);
}

TEST(ImageWriter, ThreadsWriteTheSameBytesAsOneThread) {
    const std::string dir = ScratchDir("img");
    std::string bytes;
    for (int b = 0; b < 24; ++b) {
        bytes += b % 3 == 0 ? NoiseBytes(kImageBlockBytes, b) : MemoryDevice::Stamped(256).Contents();
    }
    bytes.resize(bytes.size() - 40 * 512);
    MemoryDevice source(bytes);
    for (uint32_t method : {kCompressZlib, kCompressBzip2}) {
        ImageOptions o;
        o.method = method;
        o.level = 5;
        o.sliceSectors = 2048;
        ASSERT_TRUE(WriteImage(source, dir + "/one.edi", o));
        o.threads = 4;
        ASSERT_TRUE(WriteImage(source, dir + "/four.edi", o));
        EXPECT_EQ(ReadFileBytes(dir + "/one.edi"), ReadFileBytes(dir + "/four.edi")) << method;
        for (int s = 0; Exists(dir + "/one.part" + std::to_string(s) + ".edf"); ++s) {
            const std::string suffix = ".part" + std::to_string(s) + ".edf";
            EXPECT_EQ(ReadFileBytes(dir + "/one" + suffix), ReadFileBytes(dir + "/four" + suffix)) << method << suffix;
        }
    }
}

TEST(ImageWriter, TracksPerCylinderAndSourceNameRoundTrip) {
    const std::string dir = ScratchDir("img");
    MemoryDevice source = MemoryDevice::Stamped(300);
    ImageOptions o;
    o.tracks = 240;
    ASSERT_TRUE(WriteImage(source, dir + "/g.edi", o));
    CImageFileDeviceWithDecompress image((dir + "/g.edi").c_str());
    EXPECT_EQ(image.ReadTracksPerCylinder(), 240u);
    char name[kImageSourceNameSize];
    image.ReadSourceName(name);
    EXPECT_STREQ(name, "test source");
}

// A range that runs past the source's end: the zeros there are counted with the unreadable sectors, whether the
// source's read past its end fails (an image file) or succeeds with zeros (a partition window), and the source is
// not asked for them.
TEST(ImageWriter, ARangePastTheSourcesEndCountsItsZerosAsUnreadable) {
    for (bool window : {false, true}) {
        SCOPED_TRACE(window ? "window" : "image file");
        const std::string dir = ScratchDir("img");
        MemoryDevice disk = MemoryDevice::Stamped(window ? 1000 : 600);
        CBasicPartitionDevice partition(&disk, 0, 600);
        IStorageDevice& source = window ? static_cast<IStorageDevice&>(partition) : disk;
        CCompressController c;
        c.SetSource(&source, "short", 500, 256, kImageDefaultTracks);
        c.SetMethod(kCompressZlib);
        c.SetCompressor(CreateCompressor(kCompressZlib));
        c.SetImagePath((dir + "/p.edi").c_str());
        std::string log;
        {
            const velta::LogCapture capture(log);
            ASSERT_TRUE(c.CreateDiskImage(nullptr)) << c.GetError();
        }
        EXPECT_EQ(c.GetUnreadableSectors(), 156u);
        EXPECT_NE(log.find("156 sectors from sector 600 could not be read"), std::string::npos) << log;
        for (const auto& [first, count] : disk.reads) EXPECT_LE(first + count, 600u) << "read from " << first;
        CImageFileDeviceWithDecompress image((dir + "/p.edi").c_str());
        std::string back(256 * kSectorSize, '\x5a');
        EXPECT_TRUE(image.ReadSectors(back.data(), 0, 256));
        EXPECT_TRUE(back.substr(0, 100 * kSectorSize) == disk.Contents(500, 100 * kSectorSize));
        EXPECT_EQ(back.substr(100 * kSectorSize), std::string(156 * kSectorSize, '\0'));
    }
}

namespace {

// The length of method's finished stream of bytes, with room to spare: what the writer would keep before its rule.
size_t StreamLength(uint32_t method, int level, const std::string& bytes) {
    std::unique_ptr<ICompressor> c(CreateCompressor(static_cast<int>(method)));
    std::vector<uint8_t> out(2 * bytes.size() + 4096);
    if (c->Init(level, kImageDictionarySize) != 0) return 0;
    c->SetInput(bytes.data(), static_cast<uint32_t>(bytes.size()));
    c->SetOutput(out.data(), static_cast<uint32_t>(out.size()));
    while (c->HasInput() > 0) {
        if (c->Code(false) < 0) return 0;
    }
    int rc = 0;
    while ((rc = c->Code(true)) == 0) {
    }
    const size_t length = rc == 1 ? out.size() - c->GetAvailOut() : 0;
    c->End();
    return length;
}

// Bytes of the given length whose stream at the image's own settings is a whole number of sectors: a repeated
// 10 KiB piece of noise with more and more fresh noise at its end. Each noise byte adds about one byte to the stream:
// step by what is missing, then byte by byte.
std::string WholeSectorStreamBytes(uint32_t method, int level, uint32_t length) {
    const std::string piece = NoiseBytes(10 << 10, 3);
    size_t noise = 0;
    for (int tries = 0; tries < 400 && noise < length; ++tries) {
        std::string bytes;
        while (bytes.size() < length - noise) bytes += piece;
        bytes.resize(length - noise);
        bytes += NoiseBytes(noise, 5);
        const size_t stream = StreamLength(method, level, bytes);
        if (stream != 0 && stream < kImageBlockBytes && stream % kSectorSize == 0) return bytes;
        const size_t missing = kSectorSize - stream % kSectorSize;
        noise += missing > 16 ? missing - 8 : 1;
    }
    return {};
}

struct WholeSectorStreamCase {
    const char* name;
    uint32_t method;
    int level;
    uint32_t lastSectors;  // the last block: 256 is a whole one
    // Other settings may give the same stream: LZMA's smaller dictionaries for bytes whose matches are near, and
    // every bzip2 level for fewer bytes than its smallest block (100 000); the block is then stored raw.
    bool mayBeRaw;
};

class WholeSectorStream : public ::testing::TestWithParam<WholeSectorStreamCase> {};

}  // namespace

// A record of whole sectors in the last block is read as the raw block, so no stream is stored with such a length:
// the block is compressed again with other settings, or stored raw where that fails too. With a byte flipped, a
// compressed last block is named, never handed back as its stream's bytes.
TEST_P(WholeSectorStream, TheLastBlockIsNeverARecordTheReaderTakesForRaw) {
    const WholeSectorStreamCase& c = GetParam();
    const uint32_t lastBytes = c.lastSectors * kSectorSize;
    const std::string last = WholeSectorStreamBytes(c.method, c.level, lastBytes);
    ASSERT_FALSE(last.empty()) << "no stream of whole sectors found";
    const std::string dir = ScratchDir("img");
    const std::string first = MemoryDevice::Stamped(256).Contents();
    MemoryDevice source(first + last);
    ImageOptions o;
    o.method = c.method;
    o.level = c.level;
    ASSERT_TRUE(WriteImage(source, dir + "/w.edi", o));
    const std::string index = ReadFileBytes(dir + "/w.edi");
    const uint32_t start = Le32At(index, 512), record = Le32At(index, 516) - start;
    const bool raw = record == lastBytes;
    if (!c.mayBeRaw) {
        EXPECT_FALSE(raw) << "stored raw, not compressed again";
    }
    if (!raw) {
        EXPECT_FALSE(record < kImageBlockBytes && record % kSectorSize == 0) << record;
    }
    CImageFileDeviceWithDecompress image((dir + "/w.edi").c_str());
    ASSERT_FALSE(image.IsUnfinished());
    std::string all(512 * kSectorSize, '\x5a');
    EXPECT_TRUE(image.ReadSectors(all.data(), 0, 512));
    EXPECT_TRUE(all.substr(0, first.size() + last.size()) == first + last);
    if (raw) return;  // a raw record carries no check

    std::string slice = ReadFileBytes(dir + "/w.part0.edf");
    slice[512 + start + record / 2] ^= 0x10;
    WriteFileBytes(dir + "/w.part0.edf", slice);
    CImageFileDeviceWithDecompress damaged((dir + "/w.edi").c_str());
    std::vector<SectorRun> unreadable;
    EXPECT_FALSE(damaged.ReadSectorsNotingUnreadable(all.data(), 0, 512, unreadable));
    ASSERT_FALSE(unreadable.empty());
    EXPECT_EQ(unreadable.front().firstSector, 256u);
    EXPECT_EQ(all.substr(256 * kSectorSize), std::string(256 * kSectorSize, '\0'));
    EXPECT_TRUE(all.substr(0, first.size()) == first);
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, WholeSectorStream,
    ::testing::Values(WholeSectorStreamCase{"zlib_1_whole", kCompressZlib, 1, 256, false},
                      WholeSectorStreamCase{"zlib_9_short", kCompressZlib, 9, 100, false},
                      WholeSectorStreamCase{"bzip2_9_whole", kCompressBzip2, 9, 256, false},
                      WholeSectorStreamCase{"bzip2_1_short", kCompressBzip2, 1, 100, true},
                      WholeSectorStreamCase{"lzma_whole", kCompressLzma, 1, 256, true},
                      WholeSectorStreamCase{"lzma_short", kCompressLzma, 1, 100, true}),
    [](const auto& info) { return std::string(info.param.name); });

namespace {

// Stamped sectors made as they are read: a source of hundreds of megabytes that takes no memory.
class StampedSource : public IStorageDevice {
public:
    explicit StampedSource(uint64_t sectors) : m_sectors(sectors) {}
    bool ReadSectors(void* buffer, uint64_t first, uint64_t count) override {
        auto* out = static_cast<uint8_t*>(buffer);
        for (uint64_t s = 0; s < count; ++s) MemoryDevice::Stamp(out + s * kSectorSize, first + s);
        return first + count <= m_sectors;
    }
    uint64_t GetTotalSectors() override { return m_sectors; }
    bool Open() override { return true; }
    bool Close() override { return true; }

private:
    uint64_t m_sectors;
};

// A run page whose process is killed (SIGKILL) once a block is written, or before the first: no destructor, no last
// header. It may ask for a new slice every so many blocks.
constexpr uint64_t kBeforeTheFirstBlock = UINT64_MAX;

class KilledAt : public ICompressCallBack {
public:
    KilledAt(uint64_t block, uint64_t sliceEvery) : m_block(block), m_sliceEvery(sliceEvery) {}
    void BlockDone(uint64_t block) override {
        m_done = block + 1;
        if (block == m_block) ::raise(SIGKILL);
    }
    int IsNewSliceRequested() override {
        if (m_block == kBeforeTheFirstBlock) ::raise(SIGKILL);
        return m_sliceEvery != 0 && m_done != 0 && m_done % m_sliceEvery == 0;
    }
    int PumpMessages() override { return 0; }
    int IsCancelled() override { return 0; }
    void Begin(uint64_t, uint64_t) override {}
    void BlockWritten(uint32_t) override {}

private:
    uint64_t m_block;
    uint64_t m_sliceEvery;
    uint64_t m_done = 0;
};

enum class CutBy { kNothing, kKill, kCancel, kIndexWriteFails, kSliceWriteFails };

struct CutOffCase {
    const char* name;
    CutBy by;
    uint64_t at;          // killed after this block; cancelled before it; its index entry or its data fails to write
    uint64_t sliceEvery;  // blocks a slice, 0 for one slice
    // The blocks the header counts: at least those of its updates after the first block, every 1024 blocks and at a
    // slice switch; updates every two seconds of writing may count more, never more than were written.
    uint32_t keptAtLeast;
    uint32_t keptAtMost;
};

class ImageCutOff : public ::testing::TestWithParam<CutOffCase> {};

// Writes the image of a source of stamped sectors as the case has it; false when the run did not end as the case says.
::testing::AssertionResult WriteCutOffImage(const CutOffCase& c, const std::string& dir, const std::string& edi) {
    constexpr uint64_t kBlocks = 2000;
    if (c.by == CutBy::kNothing || c.by == CutBy::kCancel) {
        StampedSource source(c.by == CutBy::kNothing ? 40 * kImageBlockSectors : kBlocks * kImageBlockSectors);
        ScriptedCallBack callback;
        if (c.by == CutBy::kCancel) callback.cancelAt = static_cast<int64_t>(c.at);
        ImageOptions o;
        o.method = kCompressZlib;
        o.callback = &callback;
        std::string error;
        if (!WriteImage(source, edi, o, &error)) return ::testing::AssertionFailure() << error;
        return ::testing::AssertionSuccess();
    }
    if (c.by == CutBy::kKill) {
        const pid_t child = ::fork();
        if (child < 0) return ::testing::AssertionFailure() << "cannot fork";
        if (child == 0) {
            StampedSource source(kBlocks * kImageBlockSectors);
            KilledAt callback(c.at, c.sliceEvery);
            ImageOptions o;
            o.method = kCompressZlib;
            o.callback = &callback;
            WriteImage(source, edi, o);
            ::_exit(3);
        }
        int status = 0;
        if (::waitpid(child, &status, 0) != child || !WIFSIGNALED(status) || WTERMSIG(status) != SIGKILL) {
            return ::testing::AssertionFailure() << "the run was not killed";
        }
        const uint64_t entries = c.at == kBeforeTheFirstBlock ? 0 : c.at + 1;
        if (FileSize(edi) != 512 + 4 * entries) return ::testing::AssertionFailure() << "not every block has its entry";
        return ::testing::AssertionSuccess();
    }
    // A write of the index or of the slice fails with ENOSPC, as on a full target: strace fails the Nth write of that
    // file alone. The slice's writes are its blocks; the index's are its zeroed header, the header, then an entry
    // for every block with the header's first update after block 0.
    if (!ToolsInstalled({"strace"})) return ::testing::AssertionFailure() << "strace is needed";
    const std::string src = dir + "/src.img";
    std::string bytes(64 * kImageBlockBytes, '\0');
    for (uint64_t s = 0; s < 64 * kImageBlockSectors; ++s) MemoryDevice::Stamp(reinterpret_cast<uint8_t*>(&bytes[s * kSectorSize]), s);
    WriteFileBytes(src, bytes);
    const bool index = c.by == CutBy::kIndexWriteFails;
    const std::string failing = index ? edi : edi.substr(0, edi.size() - 4) + ".part0.edf";
    const uint64_t when = index ? 4 + c.at : c.at + 1;
    std::string err;
    const int rc = RunShell("ASAN_OPTIONS=\"$ASAN_OPTIONS:detect_leaks=0\" strace -f -qq -o /dev/null -P '" + failing +
                                "' -e trace=pwrite64 -e inject=pwrite64:error=ENOSPC:when=" + std::to_string(when) +
                                " '" + ProbePath() + "' image-create '" + src + "' '" + edi +
                                "' --method zlib 2>&1 >/dev/null",
                            &err);
    if (rc != 1 || err.find("Cannot write to " + failing + ": No space left on device") == std::string::npos) {
        return ::testing::AssertionFailure() << "exit " << rc << ": " << err;
    }
    return ::testing::AssertionSuccess();
}

}  // namespace

// A run cut off at any point (killed after a header update, between two, before the first; a failing write of the
// index or of a slice; a cancel, before any block too) leaves an image of the blocks its header counts: it reads back
// as the source's first blocks and says it was not finished. An image of the whole range says nothing.
TEST_P(ImageCutOff, ReadsBackAsTheSourcesFirstBlocksAndIsTold) {
    const CutOffCase& c = GetParam();
    const std::string dir = ScratchDir("img-cut");
    const std::string edi = dir + "/k.edi";
    ASSERT_TRUE(WriteCutOffImage(c, dir, edi));
    const bool finished = c.by == CutBy::kNothing;

    CImageFileDeviceWithDecompress image(edi.c_str());
    EXPECT_EQ(image.IsUnfinished(), !finished);
    EXPECT_TRUE(image.VerifySliceFiles());
    const uint64_t kept = image.GetTotalSectors() / kImageBlockSectors;
    EXPECT_EQ(image.GetTotalSectors() % kImageBlockSectors, 0u);
    EXPECT_GE(kept, c.keptAtLeast);
    EXPECT_LE(kept, c.keptAtMost);
    EXPECT_EQ(image.HasIndexLayout(), kept != 0);
    std::vector<uint8_t> block(kImageBlockBytes);
    for (uint64_t b = 0; b < kept; ++b) {
        ASSERT_TRUE(image.ReadSectors(block.data(), b * kImageBlockSectors, kImageBlockSectors)) << b;
        for (uint32_t s = 0; s < kImageBlockSectors; ++s) {
            ASSERT_TRUE(MemoryDevice::IsStamped(block.data() + s * kSectorSize, b * kImageBlockSectors + s))
                << "block " << b << " sector " << s;
        }
    }
    std::string out;
    EXPECT_EQ(RunShell(ProbePath() + " image-read " + edi + " 2>" + dir + "/err | wc -c", &out), 0);
    const std::string err = ReadFileBytes(dir + "/err");
    EXPECT_EQ(out, std::to_string(kept * kImageBlockBytes) + "\n");
    if (finished) {
        EXPECT_EQ(err, "");
    } else {
        // Under a megabyte, in kilobytes.
        const std::string given = kept < 8 ? std::to_string(kept * 128) + " KB" : std::to_string(kept / 8) + " MB";
        EXPECT_NE(err.find(edi + " was not finished: it gives the first " + given + " of its source"), std::string::npos)
            << err;
    }
    EXPECT_EQ(RunShell(ProbePath() + " image-read " + edi + " >/dev/null 2>&1"), finished ? 0 : 1);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ImageCutOff,
    ::testing::Values(CutOffCase{"whole", CutBy::kNothing, 0, 0, 40, 40},
                      CutOffCase{"killed_before_the_first_block", CutBy::kKill, kBeforeTheFirstBlock, 0, 0, 0},
                      CutOffCase{"killed_right_after_the_first_update", CutBy::kKill, 0, 0, 1, 1},
                      CutOffCase{"killed_before_the_1024_block_update", CutBy::kKill, 480, 0, 1, 481},
                      CutOffCase{"killed_right_after_the_1024_block_update", CutBy::kKill, 1023, 0, 1024, 1024},
                      CutOffCase{"killed_between_updates", CutBy::kKill, 1100, 0, 1024, 1101},
                      // Slices of 10 blocks: killed in the third, the first two are counted.
                      CutOffCase{"killed_after_a_slice_switch", CutBy::kKill, 25, 10, 20, 26},
                      CutOffCase{"index_write_fails", CutBy::kIndexWriteFails, 20, 0, 1, 20},
                      CutOffCase{"slice_write_fails", CutBy::kSliceWriteFails, 20, 0, 20, 20},
                      CutOffCase{"cancelled", CutBy::kCancel, 5, 0, 5, 5},
                      CutOffCase{"cancelled_before_the_first_block", CutBy::kCancel, 0, 0, 0, 0}),
    [](const auto& info) { return std::string(info.param.name); });
