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
    EXPECT_EQ(Le32At(index, 272), 5u);
    EXPECT_EQ(index.size(), 512u + 5 * 4);
    CImageFileDeviceWithDecompress image((dir + "/c.edi").c_str());
    EXPECT_EQ(image.GetTotalSectors(), 5u * 256);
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
size_t StreamLength(uint32_t method, const std::string& bytes) {
    std::unique_ptr<ICompressor> c(CreateCompressor(static_cast<int>(method)));
    std::vector<uint8_t> out(2 * bytes.size() + 4096);
    if (c->Init(9, kImageDictionarySize) != 0) return 0;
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

}  // namespace

// A record of whole sectors in the last block is read as the raw block, so a short last block whose stream has that
// length is stored raw: damage to the stream would otherwise be handed back as the block.
TEST(ImageWriter, AShortLastBlockWhoseStreamIsWholeSectorsIsStoredRaw) {
    constexpr uint32_t kShortBytes = 100 * kSectorSize;
    for (uint32_t method : {uint32_t{kCompressZlib}, uint32_t{kCompressBzip2}, uint32_t{kCompressLzma}}) {
        // Text with more and more noise at its end, until the stream's length is whole sectors.
        // Each noise byte adds about one byte to the stream: step by what is missing, then byte by byte.
        std::string last;
        size_t noise = 0;
        for (int tries = 0; tries < 400 && last.empty() && noise < kShortBytes; ++tries) {
            std::string bytes(kShortBytes - noise, '\0');
            for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = "short last block text "[i % 22];
            bytes += NoiseBytes(noise, 5);
            const size_t length = StreamLength(method, bytes);
            if (length != 0 && length % kSectorSize == 0) last = bytes;
            const size_t missing = kSectorSize - length % kSectorSize;
            noise += missing > 16 ? missing - 8 : 1;
        }
        ASSERT_FALSE(last.empty()) << "method " << method << ": no stream of whole sectors found";
        const std::string dir = ScratchDir("img");
        const std::string first = MemoryDevice::Stamped(256).Contents();
        MemoryDevice source(first + last);
        ImageOptions o;
        o.method = method;
        o.level = 9;
        ASSERT_TRUE(WriteImage(source, dir + "/w.edi", o));
        const std::string index = ReadFileBytes(dir + "/w.edi");
        EXPECT_EQ(Le32At(index, 512 + 4) - Le32At(index, 512), kShortBytes) << "method " << method;
        CImageFileDeviceWithDecompress image((dir + "/w.edi").c_str());
        std::string all(512 * kSectorSize, '\x5a');
        EXPECT_TRUE(image.ReadSectors(all.data(), 0, 512));
        EXPECT_TRUE(all.substr(0, first.size() + last.size()) == first + last) << "method " << method;
    }
}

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

// A run page whose process is killed (SIGKILL) once a block is written: no destructor, no last header. It may ask
// for a new slice every so many blocks.
class KilledAt : public ICompressCallBack {
public:
    KilledAt(uint64_t block, uint64_t sliceEvery) : m_block(block), m_sliceEvery(sliceEvery) {}
    void BlockDone(uint64_t block) override {
        m_done = block + 1;
        if (block == m_block) ::raise(SIGKILL);
    }
    int IsNewSliceRequested() override { return m_sliceEvery != 0 && m_done != 0 && m_done % m_sliceEvery == 0; }
    int PumpMessages() override { return 0; }
    int IsCancelled() override { return 0; }
    void Begin(uint64_t, uint64_t) override {}
    void BlockWritten(uint32_t) override {}

private:
    uint64_t m_block;
    uint64_t m_sliceEvery;
    uint64_t m_done = 0;
};

struct KillCase {
    const char* name;
    uint64_t sliceEvery;  // blocks a slice, 0 for one slice
    uint64_t killedAfterBlock;
    uint32_t blocksKept;  // the blocks the header counted when the run was killed
};

class ImageCutOffByAKill : public ::testing::TestWithParam<KillCase> {};

}  // namespace

// A run killed in the middle leaves an image of every block up to the header's last update (a slice switch, or
// every 1024 blocks): it reads back as the source's first blocks and says it was not finished.
TEST_P(ImageCutOffByAKill, ReadsBackAsTheSourcesFirstBlocksAndIsTold) {
    const KillCase& c = GetParam();
    const std::string dir = ScratchDir("img-killed");
    const std::string edi = dir + "/k.edi";
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        StampedSource source(2000 * kImageBlockSectors);
        KilledAt callback(c.killedAfterBlock, c.sliceEvery);
        ImageOptions o;
        o.method = kCompressZlib;
        o.callback = &callback;
        WriteImage(source, edi, o);
        ::_exit(3);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the run was not killed";
    EXPECT_EQ(FileSize(edi), 512 + 4 * (c.killedAfterBlock + 1)) << "every block written has its entry";

    CImageFileDeviceWithDecompress image(edi.c_str());
    EXPECT_TRUE(image.IsUnfinished());
    EXPECT_TRUE(image.HasIndexLayout());
    EXPECT_TRUE(image.VerifySliceFiles());
    ASSERT_EQ(image.GetTotalSectors(), uint64_t{c.blocksKept} * kImageBlockSectors);
    std::vector<uint8_t> block(kImageBlockBytes);
    for (uint32_t b = 0; b < c.blocksKept; ++b) {
        ASSERT_TRUE(image.ReadSectors(block.data(), uint64_t{b} * kImageBlockSectors, kImageBlockSectors)) << b;
        for (uint32_t s = 0; s < kImageBlockSectors; ++s) {
            ASSERT_TRUE(MemoryDevice::IsStamped(block.data() + s * kSectorSize, uint64_t{b} * kImageBlockSectors + s))
                << "block " << b << " sector " << s;
        }
    }
    std::string out, err;
    EXPECT_EQ(RunShell(ProbePath() + " image-read " + edi + " 2>" + dir + "/err | wc -c", &out), 0);
    err = ReadFileBytes(dir + "/err");
    EXPECT_EQ(out, std::to_string(uint64_t{c.blocksKept} * kImageBlockBytes) + "\n");
    EXPECT_NE(err.find(edi + " was not finished: it gives the first " + std::to_string(c.blocksKept / 8) + " MB"),
              std::string::npos) << err;
    EXPECT_EQ(RunShell(ProbePath() + " image-read " + edi + " >/dev/null 2>&1"), 1);
}

INSTANTIATE_TEST_SUITE_P(Cases, ImageCutOffByAKill,
                         ::testing::Values(
                             // Slices of 10 blocks: killed in the third, the first two are counted.
                             KillCase{"at_a_slice_switch", 10, 25, 20},
                             KillCase{"every_1024_blocks", 0, 1100, 1024}),
                         [](const auto& info) { return std::string(info.param.name); });
