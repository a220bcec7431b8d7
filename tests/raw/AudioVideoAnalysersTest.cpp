// The audio, RIFF and video stream analysers on files from sox, ffmpeg and abc2midi, on the MTS, APE and
// file-type-less QuickTime samples no Debian tool writes, and on headers built to show each walk's limits and its
// read budget.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>

#include "CarvingFixtures.h"
#include "support/ByteBuilders.h"
#include "engine/model/CFileNode.h"
#include "engine/model/IDataRunList.h"
#include "engine/model/IFileProperties.h"
#include "engine/model/RawFileType.h"
#include "engine/search/CIntelligentSearchController.h"
#include "raw/CRAWSearchController.h"
#include "raw/RawTreeContext.h"
#include "raw/SectorWindowReader.h"
#include "raw/analysers/FileMP3Analyser.h"
#include "support/MemoryDevice.h"
#include "support/ParamName.h"
#include "support/TestSupport.h"

using velta::test::Be16;
using velta::test::Be32;
using velta::test::Le16;
using velta::test::Le32;
using velta::test::Le64;
using velta::test::MeasureFirstHit;
using velta::test::Measured;
using velta::test::OnlyAnalyserForType;

namespace {

const velta::test::SampleFamily kAudioVideo{"make-carving-audio-video-samples.sh", "carving-audio-video-samples",
                                            {"ffmpeg", "sox", "abc2midi", "python3"}};

std::string Bytes(std::initializer_list<int> bytes) {
    std::string s;
    for (int b : bytes) s += static_cast<char>(b);
    return s;
}

// MP3: an ID3v2.4 header with a tag of size bytes, then MPEG-1 Layer III frames of 128 kbit/s at 44.1 kHz (417 B).
constexpr uint32_t kFrame417 = 0xFFFB9000u;
std::string Id3(uint32_t size) {
    return "ID3" + Bytes({4, 0, 0}) + Bytes({static_cast<int>(size >> 21 & 0x7F), static_cast<int>(size >> 14 & 0x7F),
                                             static_cast<int>(size >> 7 & 0x7F), static_cast<int>(size & 0x7F)}) +
           std::string(size, '\0');
}
std::string Frames(int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += Be32(kFrame417) + std::string(413, '\x55');
    return s;
}
std::string Id3v1() { return "TAG" + std::string(125, 't'); }

// RIFF: a form with a first chunk name; the RIFF size gives the file.
std::string Riff(const std::string& form, const std::string& chunk, uint32_t riffSize = 100) {
    return "RIFF" + Le32(riffSize) + form + chunk + std::string(200, 'r');
}

// APE: a descriptor whose lengths add up to 132 bytes of headers and the frame data.
std::string ApeDescriptor(uint16_t version, uint32_t frames, uint32_t framesHigh) {
    return "MAC " + Le16(version) + Le16(0) + Le32(52) + Le32(24) + Le32(12) + Le32(44) + Le32(frames) + Le32(framesHigh) +
           Le32(0) + std::string(16, 'm');
}
// The descriptor, headers and 1000 bytes of frames, then what follows the audio.
std::string Ape(uint16_t version, uint32_t framesHigh, const std::string& after) {
    return ApeDescriptor(version, 1000, framesHigh) + std::string(24 + 12 + 44 + 1000, 'a') + after;
}
std::string ApeTag(uint32_t version, uint32_t size) { return "APETAGEX" + Le32(version) + Le32(size) + std::string(16, '\0'); }

// MIDI: the header, then chunks.
std::string Midi(uint16_t tracks) { return "MThd" + Be32(6) + Be16(1) + Be16(tracks) + Be16(96); }
std::string Chunk(const std::string& type, uint32_t payload) { return type + Be32(payload) + std::string(payload, '\x90'); }

// FLV: header of 9, a first previous size of 0, then tags each followed by its previous size.
std::string Flv() { return "FLV" + Bytes({1, 5}) + Be32(9) + Be32(0); }
std::string FlvTag(int kind, uint32_t dataSize, uint32_t previous) {
    return Bytes({kind, static_cast<int>(dataSize >> 16), static_cast<int>(dataSize >> 8 & 0xFF),
                  static_cast<int>(dataSize & 0xFF)}) +
           std::string(7 + dataSize, 'f') + Be32(previous);
}

// MKV: an EBML header naming docType, then a Segment whose size field is given as bytes.
std::string Mkv(const std::string& docType, const std::string& sizeField) {
    const std::string doc = Bytes({0x42, 0x82, 0x80 | static_cast<int>(docType.size())}) + docType;
    return Bytes({0x1A, 0x45, 0xDF, 0xA3, 0x80 | static_cast<int>(doc.size() + 4)}) + Bytes({0x42, 0x86, 0x81, 1}) + doc +
           Bytes({0x18, 0x53, 0x80, 0x67}) + sizeField + std::string(600, '\x11');
}

// MTS: an AVCHD start (PAT, then PMT at PID 256) in packets of 188 + prefix, then payload packets of PID 0x1011,
// then stuffing packets when stuffing is given.
std::string TsPacket(const std::string& head, size_t prefix, char fill = '\x22') {
    std::string p = std::string(prefix, '\0') + head;
    p.resize(prefix + 188, fill);
    return p;
}
std::string Mts(size_t prefix, int payloadPackets, int stuffingPackets) {
    std::string s = TsPacket(Bytes({0x47, 0x40, 0x00, 0x10, 0x00, 0x00, 0xB0, 0x11, 0x00, 0x00, 0xC1, 0x00}), prefix) +
                    TsPacket(Bytes({0x47, 0x41, 0x00, 0x10, 0x00, 0x02, 0xB0}), prefix);
    for (int i = 0; i < payloadPackets; ++i) s += TsPacket(Bytes({0x47, 0x10, 0x11, 0x10}), prefix);
    for (int i = 0; i < stuffingPackets; ++i) s += TsPacket(Bytes({0x47, 0x1F, 0xFF, 0x10}), prefix, '\xFF');
    return s;
}

// RM: the header chunk, then chunks of four-letter types.
std::string RmChunk(const std::string& type, uint32_t size) { return type + Be32(size) + std::string(size - 8, 'c'); }
std::string Rm() { return RmChunk(".RMF", 18); }

// ASF: objects of a GUID and a 64-bit size.
const std::string kHeaderGuid = Bytes({0x30, 0x26, 0xB2, 0x75, 0x8E, 0x66, 0xCF, 0x11, 0xA6, 0xD9, 0x00, 0xAA, 0x00, 0x62, 0xCE, 0x6C});
const std::string kDataGuid = Bytes({0x36, 0x26, 0xB2, 0x75, 0x8E, 0x66, 0xCF, 0x11, 0xA6, 0xD9, 0x00, 0xAA, 0x00, 0x62, 0xCE, 0x6C});
const std::string kIndexGuid = Bytes({0x90, 0x08, 0x00, 0x33, 0xB1, 0xE5, 0xCF, 0x11, 0x89, 0xF4, 0x00, 0xA0, 0xC9, 0x03, 0x49, 0xCB});
std::string AsfObject(const std::string& guid, uint64_t size) { return guid + Le64(size) + std::string(size - 24, 'o'); }

struct SampleCase {
    const char* sample;
    int selected;       // the type code whose analyser measures it
    uint32_t type;      // the type the hit gets
    int64_t overrun;    // bytes measured past the file's end
};

class AudioVideoToolSamples : public ::testing::TestWithParam<SampleCase> {};

struct LayoutCase {
    const char* name;
    int selected;
    std::string bytes;
    bool identified;
    uint32_t type;
    uint64_t size;
};

class HeaderLayouts : public ::testing::TestWithParam<LayoutCase> {};

// Bytes of whole sectors whose MP3 may end where they do.
struct EndCase {
    const char* name;
    std::string (*bytes)();
    bool endsWithThem;  // its last frame ends with the last byte
};

class Mp3AtTheEnd : public ::testing::TestWithParam<EndCase> {};

}  // namespace

TEST_P(AudioVideoToolSamples, MeasuredToTheFileSize) {
    const SampleCase& c = GetParam();
    const std::string file = velta::test::FamilySample(kAudioVideo, c.sample);
    ASSERT_FALSE(file.empty());
    auto analyser = OnlyAnalyserForType(c.selected);
    ASSERT_NE(analyser, nullptr);
    // Bytes after the file that no walk takes for its own.
    const Measured m = MeasureFirstHit(*analyser, file + std::string(5000, '\x42'));
    EXPECT_TRUE(m.identified);
    EXPECT_EQ(m.identifiedType, c.type);
    EXPECT_EQ(m.size, file.size() + c.overrun);
}

INSTANTIATE_TEST_SUITE_P(
    Samples, AudioVideoToolSamples,
    ::testing::Values(SampleCase{"tone.wav", kRawTypeWav, kRawTypeWav, 0}, SampleCase{"tone.au", kRawTypeAu, kRawTypeAu, 0},
                      SampleCase{"tone-ffmpeg.au", kRawTypeAu, kRawTypeAu, 0},
                      SampleCase{"tone.aif", kRawTypeAif, kRawTypeAif, 0},
                      // NAME and ANNO (ffmpeg), COMT (sox) or FVER (sox's AIFF-C) before the COMM chunk.
                      SampleCase{"tone-named.aif", kRawTypeAif, kRawTypeAif, 0},
                      SampleCase{"tone-sox.aiff", kRawTypeAif, kRawTypeAif, 0},
                      SampleCase{"tone-sox.aifc", kRawTypeAif, kRawTypeAif, 0},
                      SampleCase{"tone.mp3", kRawTypeMp3, kRawTypeMp3, 0},
                      SampleCase{"tone-sectors.mp3", kRawTypeMp3, kRawTypeMp3, 0},
                      SampleCase{"tone.ape", kRawTypeApe, kRawTypeApe, 0}, SampleCase{"tune.mid", kRawTypeMid, kRawTypeMid, 0},
                      SampleCase{"clip.avi", kRawTypeAvi, kRawTypeAvi, 0}, SampleCase{"clip.flv", kRawTypeFlv, kRawTypeFlv, 0},
                      SampleCase{"clip.mkv", kRawTypeMkv, kRawTypeMkv, 0}, SampleCase{"clip.wmv", kRawTypeWmv, kRawTypeWmv, 0},
                      SampleCase{"clip.swf", kRawTypeSwf, kRawTypeSwf, 0}, SampleCase{"clip.mts", kRawTypeMts, kRawTypeMts, 0},
                      // The movie starts with its "wide" atom.
                      SampleCase{"clip-wide.mov", kRawTypeMov, kRawTypeMov, 0},
                      // ffmpeg's DATA chunk states 10 bytes more than it writes; the chunk walk believes it.
                      SampleCase{"clip.rm", kRawTypeRm, kRawTypeRm, 10}),
    [](const auto& info) { return velta::test::CaseName(info.param.sample); });

TEST_P(HeaderLayouts, Measured) {
    const LayoutCase& c = GetParam();
    auto analyser = OnlyAnalyserForType(c.selected);
    ASSERT_NE(analyser, nullptr);
    const Measured m = MeasureFirstHit(*analyser, c.bytes);
    EXPECT_EQ(m.identified, c.identified);
    if (c.identified) {
        EXPECT_EQ(m.identifiedType, c.type);
    }
    EXPECT_EQ(m.size, c.size);
    // Hostile sizes (0, all ones, sums that wrap, lengths far past the device) end the walk within a few window
    // loads of this small device instead of stepping or re-reading without end.
    EXPECT_LE(m.readCalls, 6u);
}

INSTANTIATE_TEST_SUITE_P(
    Mp3, HeaderLayouts,
    ::testing::Values(
        // Without an ID3v2 tag a few frames are taken, but three are too few to be a file.
        LayoutCase{"ThreeFramesWithoutId3GetNoLength", kRawTypeMp3, Frames(3) + std::string(600, 'x'), true, kRawTypeMp3, 0},
        LayoutCase{"FramesThenEnd", kRawTypeMp3, Id3(20) + Frames(3) + std::string(600, 'x'), true, kRawTypeMp3, 30 + 3 * 417},
        LayoutCase{"Id3v1TwoBytesLate", kRawTypeMp3, Id3(0) + Frames(2) + "zz" + Id3v1() + std::string(600, 'x'), true,
                   kRawTypeMp3, 10 + 2 * 417 + 2 + 128},
        LayoutCase{"StrayBytesBetweenFrames", kRawTypeMp3, Id3(0) + Frames(1) + "junk" + Frames(2) + std::string(600, 'x'),
                   true, kRawTypeMp3, 10 + 3 * 417 + 4},
        LayoutCase{"ZeroPaddingBeforeFrames", kRawTypeMp3, Id3(0) + std::string(300, '\0') + Frames(1) + std::string(600, 'x'),
                   true, kRawTypeMp3, 10 + 300 + 417},
        LayoutCase{"MoreThan512ZerosStopTheWalk", kRawTypeMp3, Id3(0) + std::string(700, '\0') + Frames(1) + std::string(600, 'x'),
                   true, kRawTypeMp3, 10 + 512},
        LayoutCase{"TagSizeNotSynchSafe", kRawTypeMp3, "ID3" + Bytes({4, 0, 0, 0x80, 0, 0, 0}) + Frames(1), true, kRawTypeMp3, 0},
        // The last frame runs into the device's end: no length rather than a cut one.
        LayoutCase{"FrameCutByTheEnd", kRawTypeMp3, Id3(0) + Frames(3).substr(0, 1014), true, kRawTypeMp3, 0}),
    velta::test::ParamName());

// A last frame that ends with the device ends the file, as the end searches end theirs; the end of the scan's ring
// may hide more frames: no length then, and the tree measures it again. Unreadable sectors right after it read as
// zeros, as the trees' reads give them.
TEST_P(Mp3AtTheEnd, EndsWithTheDeviceOnly) {
    using velta::test::ReadEnd;
    const std::string bytes = GetParam().bytes();
    ASSERT_FALSE(bytes.empty());
    ASSERT_EQ(bytes.size() % 512, 0u);
    auto analyser = OnlyAnalyserForType(kRawTypeMp3);
    ASSERT_NE(analyser, nullptr);
    EXPECT_EQ(MeasureFirstHit(*analyser, bytes, ReadEnd::Device).size, GetParam().endsWithThem ? bytes.size() : 0u);
    const uint64_t overZeros = MeasureFirstHit(*analyser, bytes, ReadEnd::Zeros).size;
    EXPECT_NE(overZeros, 0u);
    EXPECT_EQ(MeasureFirstHit(*analyser, bytes, ReadEnd::Damage).size, overZeros);
    EXPECT_EQ(MeasureFirstHit(*analyser, bytes, ReadEnd::Ring).size, 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Ends, Mp3AtTheEnd,
    ::testing::Values(
        EndCase{"FfmpegFileOfWholeSectors", [] { return velta::test::FamilySample(kAudioVideo, "tone-sectors.mp3"); }, true},
        EndCase{"FourFramesAfterTheTag", [] { return Id3(370) + Frames(4); }, true},
        EndCase{"StrayBytesThenTheLastFrames", [] { return Id3(271) + Frames(1) + "junk" + Frames(2); }, true},
        EndCase{"LastFrameCutByTheEnd", [] { return Id3(0) + Frames(3).substr(0, 1014); }, false}),
    velta::test::ParamName());

INSTANTIATE_TEST_SUITE_P(
    AifAuSwf, HeaderLayouts,
    ::testing::Values(
        LayoutCase{"AifFormSize", kRawTypeAif, "FORM" + Be32(1000) + "AIFFCOMM" + std::string(600, 'a'), true, kRawTypeAif, 1008},
        LayoutCase{"AifcWithItsVersionFirst", kRawTypeAif, "FORM" + Be32(1000) + "AIFCFVER" + std::string(600, 'a'), true,
                   kRawTypeAif, 1008},
        LayoutCase{"AifCommentFirst", kRawTypeAif, "FORM" + Be32(1000) + "AIFFCOMT" + std::string(600, 'a'), true,
                   kRawTypeAif, 1008},
        LayoutCase{"AifcNameFirst", kRawTypeAif, "FORM" + Be32(1000) + "AIFCNAME" + std::string(600, 'a'), true,
                   kRawTypeAif, 1008},
        LayoutCase{"AifOtherFormIsNotRecognised", kRawTypeAif, "FORM" + Be32(1000) + "8SVXVHDR" + std::string(600, 'a'),
                   false, 0, 0},
        LayoutCase{"AifFormTypeInLowerCaseIsNotRecognised", kRawTypeAif, "FORM" + Be32(1000) + "aiffCOMM" + std::string(600, 'a'),
                   false, 0, 0},
        // IFF chunk ids are printable: the bytes after the form type are no chunk.
        LayoutCase{"AifFirstChunkIdNotTextIsNotRecognised", kRawTypeAif,
                   "FORM" + Be32(1000) + "AIFF" + Bytes({0, 0, 0x12, 0x7F}) + std::string(600, 'a'), false, 0, 0},
        LayoutCase{"AifcSizeAllOnes", kRawTypeAif, "FORM" + Be32(0xFFFFFFFF) + "AIFCFVER" + std::string(600, 'a'), false, 0, 0},
        LayoutCase{"AifSizeAllOnes", kRawTypeAif, "FORM" + Be32(0xFFFFFFFF) + "AIFFCOMM" + std::string(600, 'a'), false, 0, 0},
        LayoutCase{"AifLargestSizeIn64Bits", kRawTypeAif, "FORM" + Be32(0xFFFFFFFE) + "AIFFCOMM" + std::string(600, 'a'), true,
                   kRawTypeAif, 0x100000006ull},
        LayoutCase{"AuOffsetPlusData", kRawTypeAu, ".snd" + Be32(32) + Be32(800) + std::string(600, 'u'), true, kRawTypeAu, 832},
        LayoutCase{"AuDataSizeNotGiven", kRawTypeAu, ".snd" + Be32(32) + Be32(0xFFFFFFFF) + std::string(600, 'u'), false, 0, 0},
        LayoutCase{"AuHeaderTooShort", kRawTypeAu, ".snd" + Be32(20) + Be32(800) + std::string(600, 'u'), false, 0, 0},
        LayoutCase{"AuSumWrapsIn32Bits", kRawTypeAu, ".snd" + Be32(0xFFFFFFF0) + Be32(0x20) + std::string(600, 'u'), true,
                   kRawTypeAu, 0x10},
        LayoutCase{"SwfCompressedWithoutItsStreamIsNotRecognised", kRawTypeSwf,
                   "CWS" + Bytes({10}) + Le32(5000000) + std::string(600, 's'), false, 0, 0},
        LayoutCase{"SwfLowerCaseIsNotRecognised", kRawTypeSwf, "fws" + Bytes({10}) + Le32(5000) + std::string(600, 's'), false, 0, 0}),
    velta::test::ParamName());

INSTANTIATE_TEST_SUITE_P(
    Riff, HeaderLayouts,
    ::testing::Values(
        LayoutCase{"Wav", kRawTypeWav, Riff("WAVE", "fmt "), true, kRawTypeWav, 108},
        LayoutCase{"WaveWithoutFmtIsPlainRiff", kRawTypeWav, Riff("WAVE", "LIST"), true, kRawTypeRiff, 108},
        LayoutCase{"Avi", kRawTypeAvi, Riff("AVI ", "LIST"), true, kRawTypeAvi, 108},
        LayoutCase{"AniWithHeaderChunk", kRawTypeAni, Riff("ACON", "anih"), true, kRawTypeAni, 108},
        LayoutCase{"AniInAnyCase", kRawTypeAni, Riff("acon", "list"), true, kRawTypeAni, 108},
        LayoutCase{"Cmx", kRawTypeCmx, Riff("CMX1", "cont").replace(20, 24, "{Corel Binary Meta File}"), true, kRawTypeCmx, 108},
        LayoutCase{"CmxComparedExactly", kRawTypeCmx, Riff("cmx1", "cont").replace(20, 24, "{Corel Binary Meta File}"), true,
                   kRawTypeRiff, 108},
        LayoutCase{"Clk", kRawTypeClk, Riff("CARC", "vrsn"), true, kRawTypeClk, 108},
        LayoutCase{"Csl", kRawTypeCsl, Riff("CSL2", "VRSN"), true, kRawTypeCsl, 108},
        LayoutCase{"Cdr", kRawTypeCdr, Riff("CDRB", "vrsn"), true, kRawTypeCdr, 108},
        LayoutCase{"UnknownCdrVersionIsPlainRiff", kRawTypeCdr, Riff("CDRF", "vrsn"), true, kRawTypeRiff, 108},
        LayoutCase{"LowerCaseRiffIsNotRecognised", kRawTypeRiff, "riff" + Le32(100) + "WAVEfmt " + std::string(200, 'r'), false, 0, 0},
        // The sum wraps in 32 bits; FFFFFFF8 gives 0, which the tree does not list.
        LayoutCase{"SizeThatWrapsToZero", kRawTypeRiff, Riff("WAVE", "fmt ", 0xFFFFFFF8), true, kRawTypeWav, 0},
        LayoutCase{"SizeThatWraps", kRawTypeRiff, Riff("AVI ", "LIST", 0xFFFFFFFF), true, kRawTypeAvi, 7}),
    velta::test::ParamName());

INSTANTIATE_TEST_SUITE_P(
    ApeMid, HeaderLayouts,
    ::testing::Values(
        LayoutCase{"ApeWithoutTag", kRawTypeApe, Ape(3990, 0, std::string(600, 'z')), true, kRawTypeApe, 1132},
        LayoutCase{"ApeV2TagAddsItsHeader", kRawTypeApe, Ape(3990, 0, ApeTag(2000, 64) + std::string(600, 'z')), true,
                   kRawTypeApe, 1132 + 64 + 32},
        // An APEv1 tag has only its footer, after the items: its size is counted from the end of the audio.
        LayoutCase{"ApeV1TagFoundByItsFooter", kRawTypeApe, Ape(3990, 0, std::string(40, 'i') + ApeTag(1000, 72) + std::string(600, 'z')),
                   true, kRawTypeApe, 1132 + 72},
        LayoutCase{"ApeOlderVersionIsNotRecognised", kRawTypeApe, Ape(3970, 0, ""), false, 0, 0},
        LayoutCase{"ApeFrameDataPast8GiB", kRawTypeApe, Ape(3990, 2, std::string(600, 'z')), true, kRawTypeApe, 0},
        LayoutCase{"ApeSumsThatWrap", kRawTypeApe, ApeDescriptor(3990, 0xFFFFFFFF, 0xFFFFFFFF) + std::string(2000, 'a'), true, kRawTypeApe, 0},
        LayoutCase{"MidiWithoutTracks", kRawTypeMid, Midi(1) + std::string(600, 'x'), true, kRawTypeMid, 14},
        LayoutCase{"MidiTracksSummed", kRawTypeMid, Midi(2) + Chunk("MTrk", 100) + Chunk("mtrk", 20) + Chunk("XFIH", 10) + std::string(600, 'x'),
                   true, kRawTypeMid, 14 + 108 + 28},
        LayoutCase{"MidiWithoutTrackCountIsNotRecognised", kRawTypeMid, Midi(0) + Chunk("MTrk", 10), false, 0, 0},
        // A track length far past the device: the walk stops at the first position it cannot read.
        LayoutCase{"MidiTrackLengthAllOnes", kRawTypeMid, Midi(1) + "MTrk" + Be32(0xFFFFFFFF) + std::string(600, 'x'), true,
                   kRawTypeMid, 14 + 8 + 0xFFFFFFFFull}),
    velta::test::ParamName());

INSTANTIATE_TEST_SUITE_P(
    FlvMkv, HeaderLayouts,
    ::testing::Values(
        LayoutCase{"FlvTagWalk", kRawTypeFlv, Flv() + FlvTag(0x12, 20, 31) + FlvTag(9, 100, 111) + FlvTag(8, 0, 11) + "\x01" + std::string(600, 'x'),
                   true, kRawTypeFlv, 13 + 35 + 115 + 15},
        LayoutCase{"FlvOneWrongPreviousSize", kRawTypeFlv, Flv() + FlvTag(9, 100, 111) + FlvTag(8, 20, 30) + std::string(600, 'x'), true,
                   kRawTypeFlv, 0},
        LayoutCase{"FlvFirstPreviousSizeNotZero", kRawTypeFlv, "FLV" + Bytes({1, 5}) + Be32(9) + Be32(7) + std::string(600, 'x'), true,
                   kRawTypeFlv, 0},
        LayoutCase{"FlvHeaderSizeFarPastTheDevice", kRawTypeFlv, "FLV" + Bytes({1, 5}) + Be32(0xFFFFFFF0) + std::string(600, 'x'), true,
                   kRawTypeFlv, 0},
        LayoutCase{"MkvSegmentSize", kRawTypeMkv, Mkv("matroska", Bytes({0x40, 0x64})), true, kRawTypeMkv, 24 + 2 + 100},
        LayoutCase{"MkvWebmIsNotRecognised", kRawTypeMkv, Mkv("webm", Bytes({0x40, 0x64})), false, 0, 0},
        LayoutCase{"MkvUnknownOneByteSize", kRawTypeMkv, Mkv("matroska", Bytes({0xFF})), true, kRawTypeMkv, 24 + 128},
        LayoutCase{"MkvUnknownEightByteSize", kRawTypeMkv, Mkv("matroska", Bytes({1, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF})), true,
                   kRawTypeMkv, 0},
        // An empty Segment: the file is the EBML header and the Segment's own head.
        LayoutCase{"MkvEightByteSizeOfZero", kRawTypeMkv, Mkv("matroska", Bytes({1, 0, 0, 0, 0, 0, 0, 0})), true, kRawTypeMkv, 32},
        LayoutCase{"MkvSizeByteZero", kRawTypeMkv, Mkv("matroska", Bytes({0, 0x81})), true, kRawTypeMkv, 0},
        LayoutCase{"MkvFiveByteSizeUpTo50GiB", kRawTypeMkv, Mkv("matroska", Bytes({0x0C, 0x7F, 0xFF, 0xFF, 0x00})), true, kRawTypeMkv,
                   24 + 5 + 0x47FFFFF00ull}),
    velta::test::ParamName());

INSTANTIATE_TEST_SUITE_P(
    MtsRmWmv, HeaderLayouts,
    ::testing::Values(
        // Null packets pad a stream anywhere: the walk goes on over them to the first packet that is none.
        LayoutCase{"MtsRunsOnOverStuffing", kRawTypeMts,
                   Mts(4, 5, 2) + TsPacket(Bytes({0x47, 0x10, 0x11, 0x10}), 4) + std::string(800, 'x'), true, kRawTypeMts,
                   10 * 192},
        LayoutCase{"MtsEndsBeforeTheFirstPacketThatIsNone", kRawTypeMts, Mts(4, 6, 0) + std::string(800, 'x'), true,
                   kRawTypeMts, 8 * 192},
        LayoutCase{"MtsReservedPidEndsTheWalk", kRawTypeMts, Mts(4, 2, 0) + TsPacket(Bytes({0x47, 0x00, 0x05, 0x10}), 4) + Mts(4, 3, 0),
                   true, kRawTypeMts, 4 * 192},
        LayoutCase{"MtsWithoutMapIsNotRecognised", kRawTypeMts, Mts(4, 3, 0).replace(196 + 5, 1, "\x03"), false, 0, 0},
        // The walk runs into the device's end: no length rather than one past the last byte.
        LayoutCase{"MtsCutByTheEnd", kRawTypeMts, Mts(4, 6, 0), true, kRawTypeMts, 0},
        LayoutCase{"RmChunkWalk", kRawTypeRm, Rm() + RmChunk("PROP", 50) + RmChunk("mdpr", 40) + RmChunk("DATA", 300) + std::string(600, 'x'),
                   true, kRawTypeRm, 18 + 50 + 40 + 300},
        LayoutCase{"RmUnknownChunkCutsTheFile", kRawTypeRm, Rm() + RmChunk("PROP", 50) + RmChunk("ABCD", 40) + RmChunk("DATA", 300),
                   true, kRawTypeRm, 68},
        LayoutCase{"RmChunkSizeZeroEndsTheWalk", kRawTypeRm, Rm() + "PROP" + Be32(0) + std::string(600, 'x'), true, kRawTypeRm, 18},
        LayoutCase{"RmHeaderSizeAllOnes", kRawTypeRm, ".RMF" + Be32(0xFFFFFFFF) + std::string(600, 'x'), true, kRawTypeRm, 0},
        LayoutCase{"WmvWithIndex", kRawTypeWmv, AsfObject(kHeaderGuid, 600) + AsfObject(kDataGuid, 1000) + AsfObject(kIndexGuid, 100) + std::string(600, 'x'),
                   true, kRawTypeWmv, 1700},
        LayoutCase{"WmvWithoutIndex", kRawTypeWmv, AsfObject(kHeaderGuid, 600) + AsfObject(kDataGuid, 1000) + std::string(600, 'x'), true,
                   kRawTypeWmv, 1600},
        // The Data Object's head starts 490 bytes into a sector and is read with the sector after it.
        LayoutCase{"WmvObjectHeadAcrossSectors", kRawTypeWmv, AsfObject(kHeaderGuid, 490) + AsfObject(kDataGuid, 1000) + std::string(600, 'x'),
                   true, kRawTypeWmv, 1490},
        LayoutCase{"WmvDataObjectMissing", kRawTypeWmv, AsfObject(kHeaderGuid, 600) + AsfObject(kIndexGuid, 100) + std::string(600, 'x'), true,
                   kRawTypeWmv, 0},
        LayoutCase{"WmvHeaderSizeZero", kRawTypeWmv, kHeaderGuid + Le64(0) + std::string(600, 'x'), true, kRawTypeWmv, 0},
        LayoutCase{"WmvSizesThatWrap", kRawTypeWmv, AsfObject(kHeaderGuid, 600) + kDataGuid + Le64(~0ull - 100) + std::string(600, 'x'),
                   true, kRawTypeWmv, 0}),
    velta::test::ParamName());

// The MTS sample on devices that end inside it get no length: the packet walk reaches the end of what can be read
// (the tree measures again over the whole device). A stream whose closing stuffing packet is the device's last
// cannot be told from one whose stuffing run was cut there. Followed by other bytes, the sample measures exact.
TEST(MtsSample, CutByTheDeviceEndGetsNoLength) {
    const std::string file = velta::test::FamilySample(kAudioVideo, "clip.mts");
    ASSERT_FALSE(file.empty());
    auto analyser = OnlyAnalyserForType(kRawTypeMts);
    ASSERT_NE(analyser, nullptr);
    ASSERT_EQ(file.size() % 1536, 0u) << "the sample ends on both a packet and a sector boundary";
    // Where the closing run of stuffing packets (PID 1FFF) begins.
    size_t stuffing = file.size();
    while (stuffing >= 192 && static_cast<uint8_t>(file[stuffing - 192 + 5]) == 0x1F &&
           static_cast<uint8_t>(file[stuffing - 192 + 6]) == 0xFF) {
        stuffing -= 192;
    }
    ASSERT_LT(stuffing, file.size());
    const size_t half = file.size() / 2 / 1536 * 1536;
    struct Cut {
        const char* what;
        size_t bytes;
    };
    for (const Cut cut : {Cut{"at a packet boundary", half}, Cut{"inside a packet", half + 512},
                          Cut{"inside the stuffing run", (stuffing / 512 + 1) * 512}, Cut{"after the last packet", file.size()}}) {
        ASSERT_LE(cut.bytes, file.size()) << cut.what;
        const Measured m = MeasureFirstHit(*analyser, file.substr(0, cut.bytes));
        EXPECT_TRUE(m.identified) << cut.what;
        EXPECT_EQ(m.size, 0u) << cut.what;
    }
    EXPECT_EQ(MeasureFirstHit(*analyser, file + std::string(512, '\x42')).size, file.size());
}

TEST(MpegAudioFrames, LengthsFromTheStandardTables) {
    struct Case {
        uint32_t header;
        uint32_t length;
    };
    // MPEG-1 Layer III 128 kbit/s 44.1 kHz, the same padded; MPEG-2 Layer III 64 kbit/s 22.05 kHz; MPEG-2.5 Layer III
    // 8 kbit/s 8 kHz; MPEG-1 Layer I 32 kbit/s 32 kHz padded; MPEG-1 Layer II 384 kbit/s 48 kHz.
    const Case cases[] = {{0xFFFB9000u, 417}, {0xFFFB9200u, 418}, {0xFFF38000u, 208},
                          {0xFFE31800u, 72},  {0xFFFF1A00u, 52},  {0xFFFDE400u, 1152}};
    for (const Case& c : cases) {
        uint32_t length = 0;
        EXPECT_TRUE(GetMpegFrameLength(c.header, length)) << std::hex << c.header;
        EXPECT_EQ(length, c.length) << std::hex << c.header;
    }
    // Reserved version, reserved layer, free and bad bit rates, reserved sampling rate.
    for (uint32_t bad : {0xFFEB9000u, 0xFFF99000u, 0xFFFB0000u, 0xFFFBF000u, 0xFFFB9C00u, 0xFFC00000u}) {
        uint32_t length = 0;
        EXPECT_FALSE(IsMpegFrameHeader(bad)) << std::hex << bad;
        EXPECT_FALSE(GetMpegFrameLength(bad, length)) << std::hex << bad;
    }
}

TEST(MpegAudioFrames, Id3SizesAreSynchSafe) {
    uint32_t size = 0;
    const uint8_t largest[4] = {0x7F, 0x7F, 0x7F, 0x7F};
    EXPECT_TRUE(GetId3TagSize(largest, size));
    EXPECT_EQ(size, 0x0FFFFFFFu);
    const uint8_t some[4] = {0, 0, 0x02, 0x01};
    EXPECT_TRUE(GetId3TagSize(some, size));
    EXPECT_EQ(size, 257u);
    const uint8_t high[4] = {0, 0x80, 0, 0};
    EXPECT_FALSE(GetId3TagSize(high, size));
    EXPECT_FALSE(GetId3TagSize(std::span<const uint8_t>(largest, 3), size));
}

// The samples on an image between gaps of zeros and random bytes, carved by the probe: every one back exact (the RM
// sample with the 10 bytes its DATA chunk claims), and nothing carved where no sample starts.
TEST(AudioVideoCarve, EverySampleBackExactAndNoFalseHits) {
    ASSERT_TRUE(velta::test::ToolsInstalled({"python3"}));
    const std::string samples = velta::test::FamilySamplesDir(kAudioVideo);
    ASSERT_FALSE(samples.empty());
    const std::string dir = velta::test::ScratchDir("audio-video-carve");
    ASSERT_EQ(velta::test::LayCarvingImage(samples, dir, "--copies 2 --seed 27"), 0);
    std::map<uint64_t, velta::test::LaidSample> byOffset;
    for (const velta::test::LaidSample& o : velta::test::ReadLaidSamples(dir + "/manifest.tsv")) byOffset[o.offset] = o;
    ASSERT_EQ(byOffset.size(), 38u);

    std::string carve;
    ASSERT_EQ(velta::test::RunShell(velta::test::ProbePath() + " carve " + dir + "/image.img " + dir +
                                        "/out --types wav,au,aif,mp3,ape,mid,avi,flv,mkv,wmv,swf,mts,rm,mov 2>/dev/null",
                                    &carve),
              0);
    std::map<std::string, std::string> hashes = velta::test::Sha256ByPath(dir + "/out");
    size_t carved = 0;
    for (const velta::test::CarvedFile& c : velta::test::ParseCarvedFiles(carve)) {
        ++carved;
        const auto it = byOffset.find(c.startSector * 512);
        ASSERT_NE(it, byOffset.end()) << "a hit where no sample starts: " << c.path;
        const velta::test::LaidSample& o = it->second;
        if (o.name == "clip.rm") {
            EXPECT_EQ(c.size, o.size + 10) << c.path;
            EXPECT_EQ(velta::test::ReadFileBytes(c.path).substr(0, o.size), velta::test::ReadFileBytes(samples + "/clip.rm"));
        } else {
            EXPECT_EQ(hashes[c.path], o.sha) << o.name << " at " << it->first << " carved as " << c.path;
        }
    }
    EXPECT_EQ(carved, byOffset.size()) << carve;
}

// An MP3 that is the image's last file, its last frame the image's last byte: the probe carves it whole.
TEST(AudioVideoCarve, Mp3EndingTheImageBackWhole) {
    const std::string wav = velta::test::FamilySample(kAudioVideo, "tone.wav");
    const std::string mp3 = velta::test::FamilySample(kAudioVideo, "tone-sectors.mp3");
    ASSERT_FALSE(wav.empty());
    ASSERT_FALSE(mp3.empty());
    std::string image = wav;
    image.resize((wav.size() / 512 + 9) * 512, '\x5A');
    const uint64_t mp3Sector = image.size() / 512;
    image += mp3;
    const std::string dir = velta::test::ScratchDir("mp3-at-the-end");
    velta::test::WriteFileBytes(dir + "/image.img", image);
    std::string carve;
    ASSERT_EQ(velta::test::RunShell(velta::test::ProbePath() + " carve " + dir + "/image.img " + dir +
                                        "/out --types wav,mp3 2>/dev/null",
                                    &carve),
              0);
    std::map<uint64_t, std::string> bySector;
    for (const velta::test::CarvedFile& c : velta::test::ParseCarvedFiles(carve)) bySector[c.startSector] = c.path;
    ASSERT_EQ(bySector.size(), 2u) << carve;
    ASSERT_TRUE(bySector.count(mp3Sector)) << carve;
    EXPECT_EQ(velta::test::ReadFileBytes(bySector[mp3Sector]), mp3);
    EXPECT_EQ(velta::test::ReadFileBytes(bySector[0]), wav);
}

// Streams longer than the scan's ring of recent blocks: the walk over the ring reaches its end, so the scan keeps no
// length (a cut one would be wrong), and the tree measures them over the whole device to their real end.
TEST(AudioVideoCarve, StreamsLongerThanTheRingAreMeasuredByTheTree) {
    constexpr uint64_t kLong = 12u << 20;  // more than the ring's 20 blocks of 1000 sectors
    std::string mp3 = Id3(0) + Frames(static_cast<int>(kLong / 417));
    std::string flv = Flv();
    while (flv.size() < kLong) flv += FlvTag(9, 100000, 100011);
    const std::string mid = Midi(1) + Chunk("MTrk", static_cast<uint32_t>(kLong));
    const std::string rm = Rm() + RmChunk("PROP", 50) + RmChunk("DATA", static_cast<uint32_t>(kLong));
    const std::string mkv = Mkv("matroska", Be32(0x10000000u | static_cast<uint32_t>(kLong))).substr(0, 24 + 4) +
                            std::string(kLong, '\x11');
    const std::string shortMp3 = Id3(0) + Frames(20);
    const std::vector<std::pair<uint64_t, const std::string*>> layout = {
        {10, &shortMp3}, {100, &mp3}, {25000, &flv}, {50000, &mid}, {75000, &rm}, {100000, &mkv}};
    std::string image(126000 * 512, '\0');
    for (const auto& [sector, bytes] : layout) image.replace(sector * 512, bytes->size(), *bytes);
    // What follows each stream is no part of it.
    for (const auto& [sector, bytes] : layout) image[sector * 512 + bytes->size()] = '\x01';
    MemoryDevice device(image);

    CRawFileInfoList list;
    {
        CIntelligentSearchController search;
        search.SetDevice(&device);
        search.AddController(new CRAWSearchController);
        SetRawFileInfoListForAll(search.controllers, &list);
        ASSERT_TRUE(RunIntelligentSearch(nullptr, &search));
        for (IFileSystemSearchController* c : search.controllers) delete c;
    }
    std::map<uint64_t, uint64_t> scanned;
    for (const CRawFileInfo* hit : list.hits) scanned[hit->startSector] = hit->size;
    for (const auto& [sector, bytes] : layout) {
        ASSERT_TRUE(scanned.count(sector)) << sector;
        EXPECT_EQ(scanned[sector], bytes == &shortMp3 ? bytes->size() : 0u) << sector;
    }
    // The long MP3's frames that begin on a sector start are taken by the scan, but none gets a length: each follows
    // a frame of its stream.
    for (const auto& [sector, size] : scanned) {
        if (sector > 100 && sector < 25000) {
            EXPECT_EQ(size, 0u) << sector;
        } else {
            EXPECT_TRUE(std::any_of(layout.begin(), layout.end(), [&](const auto& l) { return l.first == sector; })) << sector;
        }
    }

    RawTreeContext ctx;
    FileTreeHandle<> root = BuildRAWTree(&ctx, &device, &list.iterator, nullptr, nullptr);
    ASSERT_NE(root, nullptr);
    std::map<uint64_t, uint64_t> carved;
    for (const CFileNode* type = root->GetFirstChild(); type != nullptr; type = type->GetNextSibling()) {
        for (const CFileNode* file = type->GetFirstChild(); file != nullptr; file = file->GetNextSibling()) {
            std::unique_ptr<IDataRunList> runs(file->GetProperties()->CreateDataRunList());
            carved[static_cast<uint64_t>(runs->Runs()[0].start)] = file->GetProperties()->GetFileSize();
        }
    }
    root.reset();
    EXPECT_EQ(carved.size(), layout.size());
    for (const auto& [sector, bytes] : layout) EXPECT_EQ(carved[sector], bytes->size()) << sector;
}
