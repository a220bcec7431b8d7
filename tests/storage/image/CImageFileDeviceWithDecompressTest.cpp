// The image device: round trips by method, reads across blocks, slices and the end, missing and damaged parts.
#include "storage/image/CImageFileDeviceWithDecompress.h"

#include <cstdio>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include "ImageTestSupport.h"
#include "platform/Log.h"

using namespace velta::test;

namespace {

std::string Read(IStorageDevice& d, uint64_t first, uint64_t count, bool* ok = nullptr) {
    std::string out(count * kSectorSize, '\x5a');
    const bool r = d.ReadSectors(out.data(), first, count);
    if (ok != nullptr) *ok = r;
    return out;
}

struct MethodCase {
    const char* name;
    uint32_t method;
    int level;
};

class ImageRoundTrip : public ::testing::TestWithParam<MethodCase> {};

}  // namespace

TEST_P(ImageRoundTrip, EverySectorComesBackAndTheTailReadsAsZeros) {
    const std::string dir = ScratchDir("img");
    // Stamped sectors compress; noise in a block in the middle and in the short last block may have to be stored raw
    // even in a compressed image.
    MemoryDevice source = MemoryDevice::Stamped(1000);
    const std::string noise = NoiseBytes(kImageBlockBytes, 3);
    source.Put(256, noise);
    source.Put(768, NoiseBytes(232 * kSectorSize, 4));
    ImageOptions o;
    o.method = GetParam().method;
    o.level = GetParam().level;
    ASSERT_TRUE(WriteImage(source, dir + "/r.edi", o));
    CImageFileDeviceWithDecompress image((dir + "/r.edi").c_str());
    ASSERT_TRUE(image.IsOpen());
    EXPECT_EQ(image.GetMethod(), GetParam().method);
    EXPECT_EQ(image.GetTotalSectors(), 1024u);
    EXPECT_TRUE(image.VerifySliceFiles());
    std::string all(1024 * kSectorSize, '\x5a');
    std::vector<SectorRun> unreadable;
    EXPECT_TRUE(image.ReadSectorsNotingUnreadable(all.data(), 0, 1024, unreadable));
    EXPECT_TRUE(unreadable.empty());
    EXPECT_TRUE(all.substr(0, 1000 * 512) == source.Contents());
    EXPECT_EQ(all.substr(1000 * 512), std::string(24 * 512, '\0'));
}

INSTANTIATE_TEST_SUITE_P(Methods, ImageRoundTrip,
                         ::testing::Values(MethodCase{"stored", 0, 1}, MethodCase{"zlib1", 2, 1},
                                           MethodCase{"zlib5", 2, 5}, MethodCase{"zlib9", 2, 9},
                                           MethodCase{"bzip2", 1, 9}, MethodCase{"lzma", 3, 5},
                                           // A level zlib refuses: every block of the zlib image is stored raw.
                                           MethodCase{"zlib_refused_level", 2, 10}),
                         [](const auto& info) { return std::string(info.param.name); });

namespace {

// A complete stream of method over text: what a small compressed file on a disk holds.
std::string StreamOf(uint32_t method, const std::string& text) {
    std::unique_ptr<ICompressor> compressor(CreateCompressor(static_cast<int>(method)));
    std::string out(kImageStoredBlockRoom, '\0');
    const uint32_t size =
        CCompressController::CompressBlock(compressor.get(), 9, reinterpret_cast<const uint8_t*>(text.data()),
                                           static_cast<uint32_t>(text.size()), reinterpret_cast<uint8_t*>(out.data()));
    out.resize(size);
    EXPECT_LT(size, text.size()) << "not compressed";
    return out;
}

std::string Repeated(const std::string& words, size_t length) {
    std::string out;
    while (out.size() < length) out += words;
    out.resize(length);
    return out;
}

// Bytes that begin with stream and go on with noise to length, as another compressed file after it would.
std::string StreamThenNoise(const std::string& stream, size_t length, uint32_t seed) {
    return stream + NoiseBytes(length - stream.size(), seed);
}

}  // namespace

namespace {

class CompressedRoundTrip : public ::testing::TestWithParam<MethodCase> {};

}  // namespace

// Nothing marks a block stored raw, so a raw block that begins with a complete stream of the image's own method
// must not be taken for that stream: each comes back byte for byte, whatever the method. zlib fits every such block
// into the record's room as a checked stream; bzip2 and LZMA cannot, so theirs are stored raw.
TEST_P(CompressedRoundTrip, RawBlocksThatBeginWithACompleteStreamComeBackWhole) {
    const std::string dir = ScratchDir("img");
    const std::string hello = Repeated("hello bzip2 hello ", 3600);
    const uint32_t streamMethod = GetParam().method;
    const bool keptAsStreams = GetParam().method == kCompressZlib && GetParam().level <= 9;
    const std::vector<std::string> blocks = {
        Repeated("The quick brown fox jumps over the lazy dog. ", kImageBlockBytes),
        StreamThenNoise(StreamOf(kCompressBzip2, hello), kImageBlockBytes, 1),
        StreamThenNoise(StreamOf(kCompressZlib, hello), kImageBlockBytes, 2),
        StreamThenNoise(StreamOf(kCompressLzma, hello), kImageBlockBytes, 3),
        // A stream that gives exactly one block, then more.
        StreamThenNoise(StreamOf(kCompressBzip2, Repeated("one block of text ", kImageBlockBytes)), kImageBlockBytes,
                        4),
        std::string(kImageBlockBytes, '\0'),
        NoiseBytes(kImageBlockBytes, 5),
        // The short last block, 100 sectors.
        StreamThenNoise(StreamOf(streamMethod, hello), 100 * kSectorSize, 6),
    };
    std::string bytes;
    for (const std::string& b : blocks) bytes += b;
    MemoryDevice source(bytes);
    ImageOptions o;
    o.method = GetParam().method;
    o.level = GetParam().level;
    ASSERT_TRUE(WriteImage(source, dir + "/s.edi", o));
    const std::string index = ReadFileBytes(dir + "/s.edi");
    for (uint32_t b : {1u, 2u, 3u, 4u, 6u}) {
        const uint32_t stored = Le32At(index, 512 + 4 * b) - Le32At(index, 512 + 4 * (b - 1));
        if (keptAsStreams) {
            EXPECT_GT(stored, kImageBlockBytes) << "block " << b << " is a checked stream";
        } else {
            EXPECT_EQ(stored, kImageBlockBytes) << "block " << b << " is stored raw";
        }
    }

    CImageFileDeviceWithDecompress image((dir + "/s.edi").c_str());
    std::string all(image.GetTotalSectors() * kSectorSize, '\x5a');
    std::vector<SectorRun> unreadable;
    EXPECT_TRUE(image.ReadSectorsNotingUnreadable(all.data(), 0, image.GetTotalSectors(), unreadable));
    EXPECT_TRUE(unreadable.empty());
    for (size_t b = 0; b < blocks.size(); ++b) {
        EXPECT_TRUE(all.substr(b * kImageBlockBytes, blocks[b].size()) == blocks[b]) << "block " << b;
    }
}

INSTANTIATE_TEST_SUITE_P(Methods, CompressedRoundTrip,
                         ::testing::Values(MethodCase{"zlib1", 2, 1}, MethodCase{"zlib5", 2, 5}, MethodCase{"zlib9", 2, 9},
                                           MethodCase{"bzip2", 1, 9}, MethodCase{"lzma", 3, 5},
                                           MethodCase{"zlib_refused_level", 2, 10}),
                         [](const auto& info) { return std::string(info.param.name); });

// Before, a block that did not compress could be kept as a stream a little longer than the block; such images read.
TEST(ImageDevice, AStreamLongerThanTheBlockFromAnEarlierWriterDecodes) {
    const std::string dir = ScratchDir("img");
    const std::string noise = NoiseBytes(kImageBlockBytes, 9);
    MemoryDevice source(noise);
    ImageOptions o;
    o.method = kCompressZlib;
    ASSERT_TRUE(WriteImage(source, dir + "/o.edi", o));
    uLongf size = compressBound(kImageBlockBytes);
    std::string stream(size, '\0');
    ASSERT_EQ(compress2(reinterpret_cast<Bytef*>(stream.data()), &size, reinterpret_cast<const Bytef*>(noise.data()),
                        kImageBlockBytes, 1),
              Z_OK);
    stream.resize(size);
    ASSERT_GT(stream.size(), kImageBlockBytes);
    ASSERT_LE(stream.size(), kImageStoredBlockRoom);
    WriteFileBytes(dir + "/o.part0.edf", std::string(kImageSliceLead, '\0') + stream);
    std::string index = ReadFileBytes(dir + "/o.edi");
    PutLe32(index, 512, static_cast<uint32_t>(stream.size()));
    WriteFileBytes(dir + "/o.edi", index);

    CImageFileDeviceWithDecompress image((dir + "/o.edi").c_str());
    bool ok = false;
    EXPECT_TRUE(Read(image, 0, 256, &ok) == noise);
    EXPECT_TRUE(ok);
}

TEST(ImageDevice, ReadsAcrossBlocksSlicesAndTheEnd) {
    const std::string dir = ScratchDir("img");
    MemoryDevice source = MemoryDevice::Stamped(8 * 256);
    ImageOptions o;
    o.method = kCompressZlib;
    o.sliceSectors = 2048;  // block 7 opens slice 1
    ASSERT_TRUE(WriteImage(source, dir + "/e.edi", o));
    CImageFileDeviceWithDecompress image((dir + "/e.edi").c_str());
    ASSERT_EQ(image.GetTotalSectors(), 2048u);

    EXPECT_EQ(Read(image, 250, 10), source.Contents(250, 10 * 512));
    EXPECT_EQ(Read(image, 1790, 20), source.Contents(1790, 20 * 512));
    EXPECT_EQ(Read(image, 3, 600), source.Contents(3, 600 * 512));

    bool ok = false;
    const std::string tail = Read(image, 2044, 10, &ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(tail.substr(0, 4 * 512), source.Contents(2044, 4 * 512));
    EXPECT_EQ(tail.substr(4 * 512), std::string(6 * 512, '\0'));
    // The sectors past the end are named, though the read that runs into them succeeds.
    std::string buffer(10 * kSectorSize, '\x5a');
    std::vector<SectorRun> unreadable;
    EXPECT_TRUE(image.ReadSectorsNotingUnreadable(buffer.data(), 2044, 10, unreadable));
    EXPECT_EQ(buffer, tail);
    EXPECT_EQ(unreadable, (std::vector<SectorRun>{{2048, 6}}));

    EXPECT_EQ(Read(image, 2048, 1, &ok), std::string(512, '\0'));
    EXPECT_TRUE(ok);
    Read(image, 2049, 1, &ok);
    EXPECT_FALSE(ok);
    Read(image, 0, 2049, &ok);
    EXPECT_FALSE(ok);
}

TEST(ImageDevice, AForcedSliceWhoseFirstBlockIsLargerReadsBack) {
    // Block 0 compresses to a few hundred bytes; block 1, noise, is stored raw as the first block of a new slice.
    const std::string dir = ScratchDir("img");
    MemoryDevice source = MemoryDevice::Stamped(512);
    const std::string noise = NoiseBytes(kImageBlockBytes, 11);
    source.Put(256, noise);
    ScriptedCallBack callback;
    callback.newSliceAt = 1;
    ImageOptions o;
    o.method = kCompressZlib;
    o.callback = &callback;
    ASSERT_TRUE(WriteImage(source, dir + "/f.edi", o));
    CImageFileDeviceWithDecompress image((dir + "/f.edi").c_str());
    EXPECT_TRUE(Read(image, 0, 512) == source.Contents());
}

TEST(ImageDevice, ADeletedSliceFailsVerificationAndReadsAsZeros) {
    const std::string dir = ScratchDir("img");
    MemoryDevice source = MemoryDevice::Stamped(8 * 256);
    ImageOptions o;
    o.sliceSectors = 2048;
    ASSERT_TRUE(WriteImage(source, dir + "/d.edi", o));
    ASSERT_EQ(std::remove((dir + "/d.part1.edf").c_str()), 0);
    CImageFileDeviceWithDecompress image((dir + "/d.edi").c_str());
    EXPECT_FALSE(image.VerifySliceFiles());
    bool ok = true;
    const std::string all = Read(image, 0, 2048, &ok);
    EXPECT_FALSE(ok);
    EXPECT_TRUE(all.substr(0, 7 * 256 * 512) == source.Contents().substr(0, 7 * 256 * 512));
    EXPECT_EQ(all.substr(7 * 256 * 512), std::string(256 * 512, '\0'));
}

TEST(ImageDevice, SlicesMovedWithTheIndexAreFoundBesideIt) {
    const std::string dir = ScratchDir("img");
    MemoryDevice source = MemoryDevice::Stamped(8 * 256);
    ImageOptions o;
    o.sliceSectors = 2048;
    ASSERT_TRUE(WriteImage(source, dir + "/m.edi", o));
    std::filesystem::create_directory(dir + "/moved");
    for (const char* name : {"m.edi", "m.edp", "m.part0.edf", "m.part1.edf"}) {
        std::filesystem::rename(dir + "/" + name, dir + "/moved/" + name);
    }
    CImageFileDeviceWithDecompress moved((dir + "/moved/m.edi").c_str());
    EXPECT_TRUE(moved.VerifySliceFiles());
    EXPECT_TRUE(Read(moved, 0, 2048) == source.Contents());

    // A list written on Windows names the slices with drive letters and backslashes.
    WriteFileBytes(dir + "/moved/m.edp", "D:\\Images\\m.part0.edf\r\nD:\\Images\\m.part1.edf\r\n");
    CImageFileDeviceWithDecompress windows((dir + "/moved/m.edi").c_str());
    EXPECT_TRUE(windows.VerifySliceFiles());
    EXPECT_TRUE(Read(windows, 0, 2048) == source.Contents());
}

// The writer lists its slices by full paths, even when told a relative image path. A relative name (as earlier
// writers listed them when run in the image's folder) is the image's own: read from another folder that holds a
// slice of the same name, the image still gives its own blocks.
TEST(ImageDevice, RelativeSliceNamesAreTakenAgainstTheImagesFolderNeverTheCurrentOne) {
    const std::string dir = ScratchDir("img");
    std::filesystem::create_directories(dir + "/rel");
    std::filesystem::create_directories(dir + "/other");
    MemoryDevice source = MemoryDevice::Stamped(8 * 256);
    WriteFileBytes(dir + "/src.img", source.Contents());
    WriteFileBytes(dir + "/noise.img", NoiseBytes(8 * kImageBlockBytes, 9));
    const std::string probe = "'" + ProbePath() + "' ";
    ASSERT_EQ(RunShell("cd '" + dir + "/rel' && " + probe + "image-create ../src.img img.edi --slice-sectors 2048 "
                       ">/dev/null"), 0);
    EXPECT_EQ(ReadFileBytes(dir + "/rel/img.edp"), dir + "/rel/img.part0.edf\r\n" + dir + "/rel/img.part1.edf\r\n");
    ASSERT_EQ(RunShell("cd '" + dir + "/other' && " + probe + "image-create ../noise.img img.edi --slice-sectors 2048 "
                       ">/dev/null"), 0);

    WriteFileBytes(dir + "/rel/img.edp", "img.part0.edf\r\n./img.part1.edf\r\n");
    std::string err;
    EXPECT_EQ(RunShell("cd '" + dir + "/other' && " + probe + "image-read ../rel/img.edi 2>&1 >'" + dir + "/back'",
                       &err), 0) << err;
    EXPECT_EQ(err, "");
    EXPECT_TRUE(ReadFileBytes(dir + "/back") == source.Contents());
    // In the image's folder as well, and with the index named by its full path.
    CImageFileDeviceWithDecompress image((dir + "/rel/img.edi").c_str());
    EXPECT_TRUE(image.VerifySliceFiles());
    EXPECT_FALSE(image.IsUnfinished());
    EXPECT_TRUE(Read(image, 0, 2048) == source.Contents());
}

// Whole images written by the earlier writers have the same header as today's finished ones (the total filled, one
// entry a block) and may list relative names; they read whole and finished. The runs those writers left cut off
// (more entries than the header counts, or no count at all) read as not finished.
TEST(ImageDevice, ImagesOfTheEarlierWritersReadAsTheyDid) {
    const std::string dir = ScratchDir("img");
    MemoryDevice source = MemoryDevice::Stamped(3 * 256 + 40);
    ImageOptions o;
    o.method = kCompressZlib;
    ASSERT_TRUE(WriteImage(source, dir + "/old.edi", o));
    WriteFileBytes(dir + "/old.edp", "old.part0.edf\r\n");
    const std::string whole = ReadFileBytes(dir + "/old.edi");
    ASSERT_EQ(whole.size(), 512u + 4 * 4);
    ASSERT_EQ(Le32At(whole, 272), 4u);
    ASSERT_EQ(Le32At(whole, 276), 4u);
    {
        CImageFileDeviceWithDecompress image((dir + "/old.edi").c_str());
        EXPECT_FALSE(image.IsUnfinished());
        EXPECT_TRUE(image.HasIndexLayout());
        EXPECT_TRUE(image.VerifySliceFiles());
        EXPECT_TRUE(Read(image, 0, 1024).substr(0, source.Contents().size()) == source.Contents());
    }
    struct Cut {
        const char* name;
        uint32_t sliceCount, total, slice0;
        uint64_t sectors;
    };
    for (const Cut& c : {Cut{"counted every 1024 blocks, cut between two counts", 1, 1, 1, 256},
                         Cut{"cut before its first slice switch", 0, 0, 0, 0}}) {
        SCOPED_TRACE(c.name);
        std::string cut = whole;
        PutLe32(cut, 268, c.sliceCount);
        PutLe32(cut, 272, c.total);
        PutLe32(cut, 276, c.slice0);
        WriteFileBytes(dir + "/old.edi", cut);
        CImageFileDeviceWithDecompress image((dir + "/old.edi").c_str());
        EXPECT_TRUE(image.IsUnfinished());
        ASSERT_EQ(image.GetTotalSectors(), c.sectors);
        EXPECT_TRUE(Read(image, 0, c.sectors) == source.Contents().substr(0, c.sectors * kSectorSize));
    }
}

TEST(ImageDevice, DamagedIndexValuesReadAsZerosWithALogLine) {
    const std::string dir = ScratchDir("img");
    MemoryDevice source = MemoryDevice::Stamped(4 * 256);
    ImageOptions o;
    o.method = kCompressZlib;
    ASSERT_TRUE(WriteImage(source, dir + "/x.edi", o));
    const std::string good = ReadFileBytes(dir + "/x.edi");
    velta::SetLogToStderr(true);

    std::string bad = good;
    PutLe32(bad, 512 + 4 * 1, 0xFFFFFFF0u);  // block 1 claims almost 4 GiB
    WriteFileBytes(dir + "/x.edi", bad);
    {
        CImageFileDeviceWithDecompress image((dir + "/x.edi").c_str());
        ::testing::internal::CaptureStderr();
        const std::string all = Read(image, 0, 1024);
        const std::string log = ::testing::internal::GetCapturedStderr();
        EXPECT_TRUE(all.substr(0, 256 * 512) == source.Contents().substr(0, 256 * 512));
        EXPECT_EQ(all.substr(256 * 512, 256 * 512), std::string(256 * 512, '\0'));
        EXPECT_NE(log.find("block 1"), std::string::npos) << log;
    }

    bad = good;
    PutLe32(bad, 268, 0xFFFFFFFFu);
    WriteFileBytes(dir + "/x.edi", bad);
    {
        ::testing::internal::CaptureStderr();
        CImageFileDeviceWithDecompress image((dir + "/x.edi").c_str());
        const std::string log = ::testing::internal::GetCapturedStderr();
        EXPECT_NE(log.find("slices"), std::string::npos) << log;
        EXPECT_FALSE(image.VerifySliceFiles());
        std::string all(1024 * kSectorSize, '\x5a');
        std::vector<SectorRun> unreadable;
        EXPECT_FALSE(image.ReadSectorsNotingUnreadable(all.data(), 0, 1024, unreadable));
        EXPECT_EQ(all, std::string(1024 * 512, '\0'));
        EXPECT_EQ(unreadable, (std::vector<SectorRun>{{0, 1024}}));
    }

    bad = good;
    PutLe32(bad, 272, 0xFFFFFFFFu);  // more blocks than the index has entries
    WriteFileBytes(dir + "/x.edi", bad);
    {
        CImageFileDeviceWithDecompress image((dir + "/x.edi").c_str());
        EXPECT_EQ(image.GetTotalSectors(), 1024u);
    }

    // A slice list that names a pipe, and an index cut inside its header.
    WriteFileBytes(dir + "/x.edi", good);
    ASSERT_EQ(::mkfifo((dir + "/pipe.edf").c_str(), 0644), 0);
    WriteFileBytes(dir + "/x.edp", dir + "/pipe.edf\r\n");
    {
        CImageFileDeviceWithDecompress image((dir + "/x.edi").c_str());
        EXPECT_FALSE(image.VerifySliceFiles());
        EXPECT_EQ(Read(image, 0, 8), std::string(8 * 512, '\0'));
    }
    WriteFileBytes(dir + "/x.edi", good.substr(0, 300));
    {
        CImageFileDeviceWithDecompress image((dir + "/x.edi").c_str());
        EXPECT_EQ(image.GetTotalSectors(), 0u);
        bool ok = true;
        Read(image, 0, 1, &ok);
        EXPECT_FALSE(ok);
    }
    velta::SetLogToStderr(false);
}

namespace {

// Overwrites count bytes in the middle of block b's stored bytes, found from the index (slice 0 only).
void DamageStoredBlock(const std::string& edi, uint32_t block, size_t count) {
    const std::string index = ReadFileBytes(edi);
    const uint32_t end = Le32At(index, 512 + 4 * block);
    const uint32_t start = block == 0 ? 0 : Le32At(index, 512 + 4 * (block - 1));
    const std::string slicePath = edi.substr(0, edi.size() - 3) + "part0.edf";
    std::string slice = ReadFileBytes(slicePath);
    const size_t at = 512 + start + (end - start) / 2 - count / 2;
    slice.replace(at, count, NoiseBytes(count, block));
    WriteFileBytes(slicePath, slice);
}

struct DamageCase {
    const char* name;
    uint32_t method;
    uint32_t sliceSectors;
    std::function<void(const std::string& dir)> damage;
    std::vector<SectorRun> lost;
    const char* logged;  // the log line of the damage, written once however often the lost sectors are read
};

class DamagedImage : public ::testing::TestWithParam<DamageCase> {};

}  // namespace

TEST_P(DamagedImage, SectorsItCannotGiveAreNamedLoggedOnceAndFailTheRead) {
    const DamageCase& c = GetParam();
    const std::string dir = ScratchDir("img");
    MemoryDevice source = MemoryDevice::Stamped(8 * 256);
    ImageOptions o;
    o.method = c.method;
    o.level = c.method == kCompressBzip2 ? 9 : 1;
    o.sliceSectors = c.sliceSectors;
    ASSERT_TRUE(WriteImage(source, dir + "/i.edi", o));
    c.damage(dir);

    CImageFileDeviceWithDecompress image((dir + "/i.edi").c_str());
    ASSERT_EQ(image.GetTotalSectors(), 2048u);
    std::string log;
    std::string all(2048 * kSectorSize, '\x5a');
    std::vector<SectorRun> lost;
    {
        const velta::LogCapture capture(log);
        // Reads of 100 sectors, twice over: every lost block is asked for several times.
        for (int pass = 0; pass < 2; ++pass) {
            lost.clear();
            for (uint64_t at = 0; at < 2048; at += 100) {
                const uint64_t n = std::min<uint64_t>(100, 2048 - at);
                std::vector<SectorRun> runs;
                const bool ok = image.ReadSectorsNotingUnreadable(all.data() + at * kSectorSize, at, n, runs);
                EXPECT_EQ(ok, runs.empty()) << "sectors " << at;
                for (const SectorRun& r : runs) AppendSectorRun(lost, r.firstSector, r.sectorCount);
            }
        }
        bool ok = true;
        Read(image, 0, 2048, &ok);
        EXPECT_FALSE(ok);
    }
    EXPECT_EQ(lost, c.lost);
    std::string expected = source.Contents();
    for (const SectorRun& r : c.lost) {
        expected.replace(r.firstSector * kSectorSize, r.sectorCount * kSectorSize, r.sectorCount * kSectorSize, '\0');
    }
    EXPECT_TRUE(all == expected);
    size_t lines = 0;
    for (size_t at = log.find(c.logged); at != std::string::npos; at = log.find(c.logged, at + 1)) ++lines;
    EXPECT_EQ(lines, 1u) << log;
}

INSTANTIATE_TEST_SUITE_P(
    Damage, DamagedImage,
    ::testing::Values(
        DamageCase{"zlib_stream", kCompressZlib, kImageMaxSliceSectors,
                   [](const std::string& dir) { DamageStoredBlock(dir + "/i.edi", 2, 64); }, {{512, 256}},
                   "block 2 does not decode"},
        DamageCase{"bzip2_stream", kCompressBzip2, kImageMaxSliceSectors,
                   [](const std::string& dir) { DamageStoredBlock(dir + "/i.edi", 5, 64); }, {{1280, 256}},
                   "block 5 does not decode"},
        DamageCase{"lzma_stream", kCompressLzma, kImageMaxSliceSectors,
                   [](const std::string& dir) { DamageStoredBlock(dir + "/i.edi", 0, 64); }, {{0, 256}},
                   "block 0 does not decode"},
        // A slice cut inside block 6: blocks 6 and 7 lie beyond its end.
        DamageCase{"cut_slice", kCompressZlib, kImageMaxSliceSectors,
                   [](const std::string& dir) {
                       const std::string index = ReadFileBytes(dir + "/i.edi");
                       ASSERT_EQ(::truncate((dir + "/i.part0.edf").c_str(), 512 + Le32At(index, 512 + 4 * 6) - 10), 0);
                   },
                   {{1536, 512}}, "block 6 lies past the end of slice 0"},
        DamageCase{"deleted_slice", kCompressNone, 2048,
                   [](const std::string& dir) { ASSERT_EQ(std::remove((dir + "/i.part1.edf").c_str()), 0); },
                   {{1792, 256}}, "slice 1 cannot be opened, its blocks 7 to 7 read as zeros"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ImageDevice, AMissingIndexGivesAnEmptyDevice) {
    const std::string dir = ScratchDir("img");
    CImageFileDeviceWithDecompress image((dir + "/none.edi").c_str());
    EXPECT_FALSE(image.IsOpen());
    EXPECT_EQ(image.GetTotalSectors(), 0u);
    EXPECT_FALSE(image.VerifySliceFiles());
    char name[kImageSourceNameSize] = "untouched";
    image.ReadSourceName(name);
    EXPECT_STREQ(name, "untouched");
    EXPECT_EQ(image.ReadTracksPerCylinder(), kImageDefaultTracks);
    std::string buffer(512, '\0');
    EXPECT_TRUE(image.ReadSectors(buffer.data(), 0, 0));
    EXPECT_FALSE(image.ReadSectors(buffer.data(), 0, 1));
}

namespace {

// An image of hand-made records, one slice: what another writer, or damage, may leave.
void WriteImageOfRecords(const std::string& edi, uint32_t method, const std::vector<std::string>& records) {
    ImageHeader h;
    h.method = method;
    h.sliceCount = 1;
    h.totalBlocks = static_cast<uint32_t>(records.size());
    h.blocksInSlice[0] = h.totalBlocks;
    uint8_t header[kImageHeaderSize];
    EncodeImageHeader(h, header);
    std::string index(reinterpret_cast<const char*>(header), kImageHeaderSize);
    std::string slice(kImageSliceLead, '\0');
    for (const std::string& r : records) {
        slice += r;
        index += Le32(static_cast<uint32_t>(slice.size() - kImageSliceLead));
    }
    const std::string base = edi.substr(0, edi.size() - 3);
    WriteFileBytes(edi, index);
    WriteFileBytes(base + "edp", base + "part0.edf\r\n");
    WriteFileBytes(base + "part0.edf", slice);
}

std::string Flipped(std::string record) {
    record[record.size() / 2] = static_cast<char>(record[record.size() / 2] ^ 0x10);
    return record;
}

constexpr uint32_t kShortSectors = 100;  // the short last block's sectors

enum class Outcome { kDecoded, kRecordItself, kNamed };

// One record shape: the record of the image's last block (or of block 1 of 3), and what a stored image and a
// compressed image give for it.
struct RecordShape {
    const char* name;
    bool lastBlock;
    std::function<std::string(uint32_t method, const std::string& block)> record;
    Outcome stored;
    Outcome compressed;
};

const std::string& TextBlock(bool shortBlock) {
    static const std::string full = Repeated("the record of a text block ", kImageBlockBytes);
    static const std::string part = Repeated("the record of a short block ", kShortSectors * kSectorSize);
    return shortBlock ? part : full;
}

const RecordShape kShapes[] = {
    {"exact_stream", false, [](uint32_t m, const std::string& b) { return StreamOf(m, b); }, Outcome::kNamed,
     Outcome::kDecoded},
    {"stream_with_trailing_bytes", false, [](uint32_t m, const std::string& b) { return StreamOf(m, b) + "trailer"; },
     Outcome::kNamed, Outcome::kNamed},
    {"short_stream", false,
     [](uint32_t m, const std::string& b) {
         const std::string s = StreamOf(m, b);
         return s.substr(0, s.size() - 7);
     },
     Outcome::kNamed, Outcome::kNamed},
    {"raw_record_beginning_with_a_stream", false,
     [](uint32_t m, const std::string& b) { return StreamThenNoise(StreamOf(m, b.substr(0, 20000)), kImageBlockBytes, 8); },
     Outcome::kRecordItself, Outcome::kRecordItself},
    // The index says 1000 bytes of a raw block.
    {"length_that_lies", false, [](uint32_t, const std::string&) { return NoiseBytes(1000, 11); }, Outcome::kNamed,
     Outcome::kNamed},
    {"short_last_block_raw", true, [](uint32_t, const std::string&) { return NoiseBytes(kShortSectors * kSectorSize, 12); },
     Outcome::kRecordItself, Outcome::kRecordItself},
    {"short_last_block_compressed", true, [](uint32_t m, const std::string& b) { return StreamOf(m, b); },
     Outcome::kNamed, Outcome::kDecoded},
};

struct RecordCase {
    uint32_t method;
    const char* methodName;
    const RecordShape* shape;
};

class ImageRecord : public ::testing::TestWithParam<RecordCase> {};

std::vector<RecordCase> AllRecordCases() {
    std::vector<RecordCase> out;
    const std::pair<uint32_t, const char*> methods[] = {
        {kCompressNone, "stored"}, {kCompressZlib, "zlib"}, {kCompressBzip2, "bzip2"}, {kCompressLzma, "lzma"}};
    for (const auto& [method, name] : methods) {
        for (const RecordShape& shape : kShapes) out.push_back({method, name, &shape});
    }
    return out;
}

}  // namespace

// Every record comes back whole or is named: a stream only when it decodes to the whole block and ends at the
// record's end, the record itself only when it has a raw block's length. With a byte flipped inside, a stream of a
// method with a check (zlib's Adler-32, bzip2's CRC) is named.
TEST_P(ImageRecord, IsReadBackWholeOrNamed) {
    const RecordCase& c = GetParam();
    const RecordShape& shape = *c.shape;
    // A stored image's records hold zlib streams, as an image of an unknown method would.
    const uint32_t streamMethod = c.method == kCompressNone ? uint32_t{kCompressZlib} : c.method;
    const std::string& block = TextBlock(shape.lastBlock);
    const std::string record = shape.record(streamMethod, block);
    if (shape.name == std::string("short_last_block_compressed")) {
        ASSERT_NE(record.size() % kSectorSize, 0u) << "pick a text whose stream is not whole sectors";
    }
    const Outcome expected = c.method == kCompressNone ? shape.stored : shape.compressed;
    const bool hasCheck = c.method == kCompressZlib || c.method == kCompressBzip2;
    std::vector<std::pair<std::string, Outcome>> variants = {{record, expected}};
    if (hasCheck && expected == Outcome::kDecoded) variants.push_back({Flipped(record), Outcome::kNamed});

    for (const auto& [stored, outcome] : variants) {
        const std::string dir = ScratchDir("img");
        const std::string before = NoiseBytes(kImageBlockBytes, 1);
        const std::string after = NoiseBytes(kImageBlockBytes, 2);
        std::vector<std::string> records = {before, stored};
        if (!shape.lastBlock) records.push_back(after);
        WriteImageOfRecords(dir + "/r.edi", c.method, records);
        CImageFileDeviceWithDecompress image((dir + "/r.edi").c_str());
        ASSERT_EQ(image.GetTotalSectors(), records.size() * kImageBlockSectors);
        std::string all(image.GetTotalSectors() * kSectorSize, '\x5a');
        std::vector<SectorRun> unreadable;
        const bool ok = image.ReadSectorsNotingUnreadable(all.data(), 0, image.GetTotalSectors(), unreadable);
        const std::string got = all.substr(kImageBlockBytes, kImageBlockBytes);
        EXPECT_TRUE(all.substr(0, kImageBlockBytes) == before);
        if (!shape.lastBlock) {
            EXPECT_TRUE(all.substr(2 * kImageBlockBytes) == after);
        }
        std::string want(kImageBlockBytes, '\0');
        if (outcome == Outcome::kDecoded) want.replace(0, block.size(), block);
        if (outcome == Outcome::kRecordItself) want.replace(0, stored.size(), stored);
        EXPECT_TRUE(got == want) << (stored == record ? "as written" : "flipped");
        if (outcome == Outcome::kNamed) {
            EXPECT_FALSE(ok);
            EXPECT_EQ(unreadable, (std::vector<SectorRun>{{kImageBlockSectors, kImageBlockSectors}}))
                << (stored == record ? "as written" : "flipped");
        } else {
            EXPECT_TRUE(ok);
            EXPECT_TRUE(unreadable.empty());
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Shapes, ImageRecord, ::testing::ValuesIn(AllRecordCases()), [](const auto& info) {
    return std::string(info.param.methodName) + "_" + info.param.shape->name;
});

// An unknown method reads as stored: records of a raw block's length are the blocks, the others are named, and the
// log names the method once.
TEST(ImageDevice, AnUnknownMethodReadsOnlyRawRecordsAndIsLogged) {
    const std::string dir = ScratchDir("img");
    const std::string raw = NoiseBytes(kImageBlockBytes, 4);
    WriteImageOfRecords(dir + "/u.edi", 7, {StreamOf(kCompressZlib, TextBlock(false)), raw});
    std::string log;
    std::string all(512 * kSectorSize, '\x5a');
    std::vector<SectorRun> unreadable;
    {
        const velta::LogCapture capture(log);
        CImageFileDeviceWithDecompress image((dir + "/u.edi").c_str());
        EXPECT_FALSE(image.ReadSectorsNotingUnreadable(all.data(), 0, 512, unreadable));
    }
    EXPECT_EQ(unreadable, (std::vector<SectorRun>{{0, 256}}));
    EXPECT_EQ(all.substr(0, kImageBlockBytes), std::string(kImageBlockBytes, '\0'));
    EXPECT_TRUE(all.substr(kImageBlockBytes) == raw);
    size_t lines = 0;
    for (size_t at = log.find("method 7"); at != std::string::npos; at = log.find("method 7", at + 1)) ++lines;
    EXPECT_EQ(lines, 1u) << log;
}

// zlib keeps every block, compressible or not, as a stream with its check: one byte flipped in every record names
// every block, the incompressible ones (a JPEG's or a ZIP's bytes) and the short last one too.
TEST(ImageDevice, AZlibImageNamesEveryBlockWithAByteFlipped) {
    const std::string dir = ScratchDir("img");
    std::string bytes;
    for (uint32_t b = 0; b < 8; ++b) {
        if (b == 2 || b == 5) bytes += TextBlock(false);
        else if (b == 6) bytes += TextBlock(false).substr(0, kImageBlockBytes / 2) + NoiseBytes(kImageBlockBytes / 2, b);
        else bytes += NoiseBytes(kImageBlockBytes, b);
    }
    bytes += NoiseBytes(37 * kSectorSize, 9);
    MemoryDevice source(bytes);
    ImageOptions o;
    o.method = kCompressZlib;
    ASSERT_TRUE(WriteImage(source, dir + "/z.edi", o));
    CImageFileDeviceWithDecompress whole((dir + "/z.edi").c_str());
    std::string all(9 * kImageBlockBytes, '\x5a');
    ASSERT_TRUE(whole.ReadSectors(all.data(), 0, 9 * kImageBlockSectors));
    ASSERT_TRUE(all.substr(0, bytes.size()) == bytes);

    const std::string index = ReadFileBytes(dir + "/z.edi");
    std::string slice = ReadFileBytes(dir + "/z.part0.edf");
    for (uint32_t b = 0; b < 9; ++b) {
        const uint32_t start = b == 0 ? 0 : Le32At(index, 512 + 4 * (b - 1));
        const uint32_t end = Le32At(index, 512 + 4 * b);
        EXPECT_NE(end - start, b == 8 ? 37 * kSectorSize : kImageBlockBytes) << "block " << b << " is stored raw";
        slice[512 + start + (end - start) / 2] ^= 0x10;
    }
    WriteFileBytes(dir + "/z.part0.edf", slice);
    CImageFileDeviceWithDecompress image((dir + "/z.edi").c_str());
    std::vector<SectorRun> unreadable;
    EXPECT_FALSE(image.ReadSectorsNotingUnreadable(all.data(), 0, 9 * kImageBlockSectors, unreadable));
    EXPECT_EQ(unreadable, (std::vector<SectorRun>{{0, 9 * kImageBlockSectors}}));
    EXPECT_EQ(all, std::string(all.size(), '\0'));
}
