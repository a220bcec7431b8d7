// The vector, drawing and 3D analysers on files of pstoedit, epstool and assimp, on headers built to show their
// limits, and carved end to end by the probe from an image with random gaps.
#include <gtest/gtest.h>

#include <map>
#include <memory>

#include "CarvingFixtures.h"
#include "engine/model/CScanSettings.h"
#include "engine/model/RawFileType.h"
#include "raw/SectorWindowReader.h"
#include "raw/analysers/FileDWGAnalyser.h"
#include "support/ByteBuilders.h"
#include "support/MemoryDevice.h"
#include "support/ParamName.h"
#include "support/TestSupport.h"

using velta::test::Le16;
using velta::test::Le32;
using velta::test::Measured;
using velta::test::OnlyAnalyserForType;
using velta::test::ProbePath;
using velta::test::RunShell;
using velta::test::ScratchDir;

namespace {

// Two suites draw on these samples: DrawingSamples measures each file by itself, DrawingCarve lays
// two copies of each in an image. Both assert that the sample directory's path is not empty before
// they use it.
const velta::test::SampleFamily kDrawings{"make-carving-drawings-samples.sh", "carving-drawings-samples",
                                         {"assimp", "epstool", "gs", "pstoedit", "python3"}};

// The shared measure, and a refusal states no length.
Measured Measure(IRawFileAnalyser& analyser, MemoryDevice& device, const std::string& bytes) {
    // The refusal check sits here so that each caller of either overload gets it without asking.
    // It is an EXPECT because a fatal ASSERT cannot be used in a function that returns a value.
    const Measured m = velta::test::MeasureFirstHit(analyser, device, bytes);
    if (!m.identified) {
        EXPECT_EQ(m.statedSize, 0u);
    }
    return m;
}

// The device holds exactly these bytes, rounded up to whole sectors. Tests that need a shorter
// device, or one with bad sectors, build their own and call the overload above.
Measured Measure(IRawFileAnalyser& analyser, const std::string& bytes) {
    MemoryDevice device(bytes);
    return Measure(analyser, device, bytes);
}

std::string Zeros(size_t n) { return std::string(n, '\0'); }
// bytes with text written over them at offset.
std::string Put(std::string bytes, size_t offset, const std::string& text) {
    // Text that runs past the end makes the string grow, with zeros filling the gap. Otherwise the
    // text replaces as many bytes as it has, so the length stays the same and fields already
    // written elsewhere keep their offsets.
    if (bytes.size() < offset + text.size()) bytes.resize(offset + text.size(), '\0');
    bytes.replace(offset, text.size(), text);
    return bytes;
}

// A memory metafile header: 9 words, version 3, size in words at 6, no parameters at 16.
std::string WmfHeader(uint32_t words, uint16_t parameters = 0) {
    // The string needs its explicit length of 6 because it holds zero bytes. The size is stated in
    // 16-bit words, so 100 words mean 200 bytes, and 0x80000010 words mean 4 GiB and 32 bytes,
    // which 32 bits would wrap to 32. Only 530 bytes are built whatever size is stated, which is
    // enough to fill the first sector.
    return std::string("\x01\x00\x09\x00\x00\x03", 6) + Le32(words) + Le16(0) + Le32(0) + Le16(parameters) + Zeros(512);
}

// A placeable metafile: key, handle, frame, units per inch and reserved word, the XOR of those ten words (changed by
// checksumError), then the metafile.
std::string Placeable(const std::string& metafile, uint16_t checksumError = 0) {
    // These fields take 20 bytes: 4 of key, 2 of handle, 8 of frame, 2 of units and 4 reserved.
    // With the 2 checksum bytes the metafile starts at 22, so 100 words inside give 222 bytes in
    // all.
    const std::string head = std::string("\xD7\xCD\xC6\x9A", 4) + Le16(0) + Le16(0) + Le16(0) + Le16(400) + Le16(300) +
                             Le16(1440) + Le32(0);
    // Starting the XOR from the error value flips just those bits of the result. The ten words
    // give 0x520D here, so an error of 0x0100 stores 0x530D instead.
    uint16_t checksum = checksumError;
    for (size_t i = 0; i < head.size(); i += 2) {
        // Each byte goes through uint8_t before it is widened, because a signed char such as 0xD7
        // would otherwise extend its sign into the high byte. The first byte is the low one, so
        // the key's first word reads 0xCDD7.
        checksum ^= static_cast<uint16_t>(static_cast<uint8_t>(head[i]) | static_cast<uint8_t>(head[i + 1]) << 8);
    }
    return head + Le16(checksum) + metafile;
}

// An EMF header record with the signature at 40, the file size at 48 and the reserved field at 58.
std::string EmfHeader(uint32_t size, uint16_t reserved = 0) {
    // The four fields do not overlap, so the order of the Puts does not matter. The 600 bytes fill
    // the first sector whatever size is stated at 48; a header that states 4000 is measured as
    // 4000 with far fewer bytes behind it.
    return Put(Put(Put(Put(Zeros(600), 0, Le32(1)), 40, " EMF"), 48, Le32(size)), 58, Le16(reserved));
}

// An EPS binary header: PostScript, metafile and TIFF sections, then 4 bytes at 28.
std::string EpsHeader(uint32_t psOffset, uint32_t psLength, uint32_t wmfOffset, uint32_t wmfLength, uint32_t tiffOffset,
                      uint32_t tiffLength, const std::string& at28) {
    // The six section fields end at 28, so at28 must be exactly 4 bytes: the two checksum bytes,
    // which the accepted cases set to FF FF, and the first two bytes after the 30-byte header.
    // Callers whose bytes there include zeros must pass a string with an explicit length.
    return std::string("\xC5\xD0\xD3\xC6", 4) + Le32(psOffset) + Le32(psLength) + Le32(wmfOffset) + Le32(wmfLength) +
           Le32(tiffOffset) + Le32(tiffLength) + at28 + Zeros(600);
}

const std::string kFh11Start("\x1C\x01\x00\x00\x02\x00\x04\x1C\x01\x14\x00\x02\x00\x14\x1C\x01", 16);
// Start and filler make 56 bytes and the version fits inside them at 34, so the body always begins
// at 56. A body of 3000 filler bytes and the end marker therefore gives 56 + 3000 + 11 = 3067.
std::string Fh11(const std::string& version, const std::string& body) { return Put(kFh11Start + Zeros(40), 34, version) + body; }
// The marker is 11 bytes long with a zero in its middle, hence the explicit length. The measured
// size includes it, and one layout spells its letters in capitals and still expects the file to
// end there.
const std::string kFh11End("Decode\x00\xFF\xFF\xFF\xFF", 11);

// These four lines are 27 bytes long and end in CR LF. What a test appends must use the same line
// ends if it is to end the drawing: an EOF line ended by LF alone is passed over.
const std::string kDxfStart = "  0\r\nSECTION\r\n  2\r\nHEADER\r\n";

// A release 13 to 2000 header: image seeker at 13, locator count at 21, 9-byte locators from 25 on.
struct Locator {
    // The seeker is the section's offset from the start of the file and size its length in bytes,
    // so the section ends at their sum: 3000 and 800 end at 3800.
    uint32_t seeker, size;
};
// The count is written as given, apart from the locators themselves, so the caller keeps the two
// in step. The image seeker must lie past the last locator, since the sentinel is written over
// whatever is there: 101 locators end at 25 + 909 = 934, which is why those cases place it at 1000
// and not at 600.
std::string DwgR13(const std::string& version, uint32_t imageSeeker, const std::vector<Locator>& locators, uint32_t count,
                   size_t fileBytes) {
    std::string bytes = Put(Zeros(fileBytes), 0, version + std::string(2, '\0'));
    bytes = Put(bytes, 13, Le32(imageSeeker));
    bytes = Put(bytes, 21, Le32(count));
    for (size_t i = 0; i < locators.size(); ++i) {
        // One locator is a number byte, then the seeker and the size of 4 bytes each, which makes
        // the step of 9. The index fits its single byte for the 101 entries used at most.
        bytes = Put(bytes, 25 + i * 9, std::string(1, static_cast<char>(i)) + Le32(locators[i].seeker) + Le32(locators[i].size));
    }
    const std::string sentinel("\x1F\x25\x6D\x07\xD4\x36\x28\x28\x9D\x57\xCA\x3F\x9D\x44\x10\x2B", 16);
    // A seeker of 0 stands for a header without one, and writing there would destroy the version
    // at the start. The second test keeps Put from growing the file past fileBytes.
    if (imageSeeker != 0 && imageSeeker + 16 <= fileBytes) bytes = Put(bytes, imageSeeker, sentinel);
    return bytes;
}

// The expected sizes are the offset of the second copy plus 108, so a copy at 200000 gives 200108.
const std::string kR2004Sequence("\x68\x40\xF8\xF7\x92\x2A\xB5\xEF\x18\xDD\x0B\xF1\xF1\xBB\xE9\xEB", 16);
// Release 2004: the sequence at 128 and, when again is not 0, once more at that offset.
std::string DwgR2004(size_t fileBytes, size_t again) {
    // The filler byte d does not occur in the sequence, so the copies placed on purpose are the
    // only ones a search can find. The copy at 128 does not count as the second: with again at 0
    // the search runs on to the device's end or the limit.
    std::string bytes = Put(Put(std::string(fileBytes, 'd'), 0, std::string("AC1018\0\0", 8)), 128, kR2004Sequence);
    if (again != 0) bytes = Put(bytes, again, kR2004Sequence);
    return bytes;
}

// A main chunk 4D4D with its version chunk, then the editor chunk 3D3D at 16.
std::string Mesh(uint32_t mainLength, uint32_t editorLength) {
    // A chunk's length counts its own 6-byte header. The main header takes bytes 0 to 5 and the
    // version chunk, 6 bytes and a 4-byte value, takes 6 to 15, which puts the editor chunk at 16.
    return Le16(0x4D4D) + Le32(mainLength) + Le16(0x0002) + Le32(10) + Le32(3) + Le16(0x3D3D) + Le32(editorLength) + Zeros(600);
}

// The scan settings are shared by the whole process, so a test that lowers a limit must work on
// this fixture. Without the restore, a maximum of 4096 would carry over to later tests and upset
// layouts that expect sizes such as 200108.
class DrawingAnalysers : public ::testing::Test {
protected:
    void SetUp() override { m_saved = *GetScanSettings(); }
    void TearDown() override { *GetScanSettings() = m_saved; }
    CScanSettings m_saved;
};

struct SampleCase {
    const char* sample;
    int analyser;
};

class DrawingSamples : public ::testing::TestWithParam<SampleCase> {};

// Identified with a size of 0 is an outcome of its own: the header is recognised but no length can
// be given. The size may also exceed the bytes supplied where the header alone states it.
struct LayoutCase {
    const char* name;
    int analyser;
    std::string bytes;
    bool identified;
    uint64_t size;
};

class DrawingLayouts : public ::testing::TestWithParam<LayoutCase> {};

}  // namespace

TEST_P(DrawingSamples, SizedToTheWholeFile) {
    const std::string dir = velta::test::FamilySamplesDir(kDrawings);
    ASSERT_FALSE(dir.empty());
    const std::string bytes = velta::test::ReadFileBytes(dir + "/" + GetParam().sample);
    // More than 512 bytes means that the first sector is made of the sample alone, with none of
    // the filler that is added after it.
    ASSERT_GT(bytes.size(), 512u) << GetParam().sample;
    // Unrelated bytes after the file must not lengthen it.
    std::unique_ptr<IRawFileAnalyser> analyser = OnlyAnalyserForType(GetParam().analyser);
    // The length must come from the file's own header or end marker: one that ran on to the
    // device's end would be more than 70000 bytes too long.
    const Measured m = Measure(*analyser, bytes + std::string(70000, 'Q') + std::string(512, '\0'));
    EXPECT_TRUE(m.identified);
    EXPECT_EQ(m.identifiedType, static_cast<uint32_t>(GetParam().analyser));
    EXPECT_EQ(m.size, bytes.size());
}

// These 17 files are laid twice by DrawingCarve, which expects 34, so a sample added to the family
// changes that number too. DWG and FH11 have no tool file here and rest on the built layouts.
// CaseName is needed because test names may not hold the dots and hyphens of file names.
INSTANTIATE_TEST_SUITE_P(ToolFiles, DrawingSamples,
                         ::testing::Values(SampleCase{"shapes.wmf", kRawTypeWmf}, SampleCase{"rings.wmf", kRawTypeWmf},
                                           SampleCase{"shapes-placeable.wmf", kRawTypeWmf},
                                           SampleCase{"shapes.emf", kRawTypeEmf}, SampleCase{"grid.emf", kRawTypeEmf},
                                           SampleCase{"rings.emf", kRawTypeEmf},
                                           SampleCase{"shapes-tiff4.eps", kRawTypeEps},
                                           SampleCase{"grid-tiff4.eps", kRawTypeEps},
                                           SampleCase{"shapes-wmf.eps", kRawTypeEps},
                                           SampleCase{"shapes.dxf", kRawTypeDxf}, SampleCase{"grid.dxf", kRawTypeDxf},
                                           SampleCase{"rings.dxf", kRawTypeDxf},
                                           SampleCase{"shapes-lf.dxf", kRawTypeDxf},
                                           SampleCase{"grid-r14.dxf", kRawTypeDxf},
                                           SampleCase{"rings-bare.dxf", kRawTypeDxf}, SampleCase{"cube.3ds", kRawType3ds},
                                           SampleCase{"sphere.3ds", kRawType3ds}),
                         [](const auto& info) { return velta::test::CaseName(info.param.sample); });

TEST_P(DrawingLayouts, IdentifiedAndSized) {
    const LayoutCase& c = GetParam();
    std::unique_ptr<IRawFileAnalyser> analyser = OnlyAnalyserForType(c.analyser);
    const Measured m = Measure(*analyser, c.bytes);
    EXPECT_EQ(m.identified, c.identified);
    EXPECT_EQ(m.size, c.size);
}

// Many rows come in pairs that differ in one field, so a failure points at the rule that broke.
// For DWG the section with the highest seeker decides, not the one that ends last: of {3000, 800}
// and {1200, 9999} the first gives 3800 although the second would end at 11199. Among equal
// seekers the first is kept, so 800 wins over 100. A hundred locators are measured and 101 are
// not.
INSTANTIATE_TEST_SUITE_P(
    Headers, DrawingLayouts,
    ::testing::Values(
        LayoutCase{"wmf_100_words", kRawTypeWmf, WmfHeader(100), true, 200},
        LayoutCase{"wmf_with_parameters", kRawTypeWmf, WmfHeader(100, 1), false, 0},
        LayoutCase{"wmf_of_no_words", kRawTypeWmf, WmfHeader(0), false, 0},
        // Twice the word count would pass 4 GiB: no short length from a wrapped 32-bit product.
        LayoutCase{"wmf_past_the_maximum", kRawTypeWmf, WmfHeader(0x80000010u), false, 0},
        // The 22-byte placeable header counts with the metafile.
        LayoutCase{"wmf_placeable", kRawTypeWmf, Placeable(WmfHeader(100)), true, 222},
        LayoutCase{"wmf_placeable_checksum_wrong", kRawTypeWmf, Placeable(WmfHeader(100), 0x0100), false, 0},
        LayoutCase{"wmf_placeable_checksum_zero", kRawTypeWmf, std::string("\xD7\xCD\xC6\x9A", 4) + Zeros(18) + WmfHeader(100), false, 0},
        LayoutCase{"wmf_placeable_around_no_metafile", kRawTypeWmf, Placeable(Zeros(600)), false, 0},
        LayoutCase{"wmf_placeable_with_parameters", kRawTypeWmf, Placeable(WmfHeader(100, 1)), false, 0},
        LayoutCase{"wmf_placeable_of_no_words", kRawTypeWmf, Placeable(WmfHeader(0)), false, 0},
        LayoutCase{"emf", kRawTypeEmf, EmfHeader(4000), true, 4000},
        LayoutCase{"emf_reserved_set", kRawTypeEmf, EmfHeader(4000, 1), false, 0},
        LayoutCase{"emf_of_no_bytes", kRawTypeEmf, EmfHeader(0), false, 0},
        LayoutCase{"emf_signature_in_lower_case", kRawTypeEmf, Put(EmfHeader(4000), 40, " emf"), false, 0},
        LayoutCase{"eps_previews_last", kRawTypeEps, EpsHeader(30, 1000, 1030, 500, 1530, 700, "\xFF\xFF%!"), true, 1030 + 500 + 1530 + 700},
        LayoutCase{"eps_nothing_after_the_header", kRawTypeEps, EpsHeader(30, 1000, 0, 0, 1030, 700, std::string("\xFF\xFF\0\0", 4)), true, 1730},
        LayoutCase{"eps_tiff_first", kRawTypeEps, EpsHeader(900, 2000, 0, 0, 30, 870, "\xFF\xFFII"), true, 2900},
        LayoutCase{"eps_tiff_first_letters_in_lower_case", kRawTypeEps, EpsHeader(900, 2000, 0, 0, 30, 870, "\xFF\xFFii"), true, 2900},
        LayoutCase{"eps_checksum_not_ffff", kRawTypeEps, EpsHeader(30, 1000, 0, 0, 1030, 700, "\x12\x34%!"), false, 0},
        LayoutCase{"eps_sizes_of_zero", kRawTypeEps, EpsHeader(30, 1000, 0, 0, 0, 0, "\xFF\xFF%!"), true, 0},
        LayoutCase{"eps_sum_past_4_gib", kRawTypeEps, EpsHeader(30, 10, 0, 0, 0xFFFFFF00u, 0x200, "\xFF\xFF%!"), false, 0},
        LayoutCase{"fh11_to_its_end_marker", kRawTypeFh11, Fh11("11", std::string(3000, 'f') + kFh11End + std::string(900, 'g')), true, 56 + 3000 + 11},
        LayoutCase{"fh11_end_marker_in_other_case", kRawTypeFh11, Fh11("11", std::string(700, 'f') + std::string("DECODE\x00\xFF\xFF\xFF\xFF", 11)), true, 56 + 700 + 11},
        LayoutCase{"fh11_other_version", kRawTypeFh11, Fh11("10", kFh11End), false, 0},
        LayoutCase{"dxf_to_its_eof_line", kRawTypeDxf, kDxfStart + "  9\r\n$ACADVER\r\n  1\r\nAC1009\r\n  0\r\nENDSEC\r\n  0\r\nEOF\r\n" + std::string(600, 'x'), true, kDxfStart.size() + 51},
        LayoutCase{"dxf_with_lf_lines", kRawTypeDxf, "  0\nSECTION\n  2\nHEADER\n  0\nEOF\n" + std::string(600, 'x'), true, 31},
        LayoutCase{"dxf_group_codes_without_spaces", kRawTypeDxf, "0\r\nSECTION\r\n2\r\nHEADER\r\n0\r\nEOF\r\n" + Zeros(600), true, 31},
        LayoutCase{"dxf_comments_first", kRawTypeDxf,
                   "999\nmade by a writer\n999\n\n  0\nSECTION\n  2\nHEADER\n  0\nEOF\n" + Zeros(600), true, 57},
        // The end is the "EOF" line: a text that merely ends so does not end the drawing, nor does "EOF" ended
        // otherwise than the file's lines.
        LayoutCase{"dxf_eof_as_a_whole_line", kRawTypeDxf,
                   kDxfStart + "  1\r\nTHEREOF\r\n  0\nEOF\n  0\r\nEOF\r\n" + Zeros(600), true, kDxfStart.size() + 32},
        LayoutCase{"dxf_line_ends_mixed", kRawTypeDxf, "  0\r\nSECTION\n  2\nHEADER\n" + Zeros(600), false, 0},
        LayoutCase{"dxf_group_code_three_spaces_in", kRawTypeDxf, "   0\nSECTION\n  2\nHEADER\n" + Zeros(600), false, 0},
        LayoutCase{"dxf_group_code_of_four_digits", kRawTypeDxf, "0999\nx\n  0\nSECTION\n  2\nHEADER\n" + Zeros(600), false, 0},
        LayoutCase{"dxf_other_first_section", kRawTypeDxf, "  0\nSECTION\n  2\nENTITIES\n" + Zeros(600), false, 0},
        LayoutCase{"dxf_comment_with_a_control_byte", kRawTypeDxf, "999\nbell\x07\n  0\nSECTION\n  2\nHEADER\n" + Zeros(600), false, 0},
        LayoutCase{"dxf_text_before_the_header", kRawTypeDxf, "DXF\n  0\nSECTION\n  2\nHEADER\n" + Zeros(600), false, 0},
        LayoutCase{"dxf_header_past_the_first_sector", kRawTypeDxf,
                   "999\n" + std::string(520, 'c') + "\n  0\nSECTION\n  2\nHEADER\n" + Zeros(600), false, 0},
        LayoutCase{"dwg_r12_not_measured", kRawTypeDwg, std::string("AC1009\0\0", 8) + std::string(2000, 'd'), true, 0},
        LayoutCase{"dwg_r2000_furthest_section", kRawTypeDwg, DwgR13("AC1015", 600, {{100, 50}, {3000, 800}, {1200, 9999}}, 3, 5000), true, 3800},
        LayoutCase{"dwg_r14_equal_seekers_first_wins", kRawTypeDwg, DwgR13("AC1014", 600, {{3000, 800}, {3000, 100}}, 2, 5000), true, 3800},
        LayoutCase{"dwg_r13_100_locators", kRawTypeDwg, DwgR13("AC1012", 1000, std::vector<Locator>(100, {2000, 24}), 100, 3000), true, 2024},
        LayoutCase{"dwg_r13_101_locators", kRawTypeDwg, DwgR13("AC1013", 1000, std::vector<Locator>(101, {2000, 24}), 101, 3000), true, 0},
        LayoutCase{"dwg_r13_no_locators", kRawTypeDwg, DwgR13("AC1015", 600, {}, 0, 3000), true, 0},
        LayoutCase{"dwg_r13_no_image_seeker", kRawTypeDwg, DwgR13("AC1015", 0, {{3000, 800}}, 1, 5000), true, 0},
        LayoutCase{"dwg_r13_sentinel_missing", kRawTypeDwg, Put(DwgR13("AC1015", 600, {{3000, 800}}, 1, 5000), 600, "broken"), true, 0},
        LayoutCase{"dwg_r13_section_of_no_bytes", kRawTypeDwg, DwgR13("AC1015", 600, {{3000, 0}}, 1, 5000), true, 0},
        LayoutCase{"dwg_r2004_sequence_again", kRawTypeDwg, DwgR2004(300000, 200000), true, 200108},
        LayoutCase{"dwg_r2004_sequence_right_after_the_first", kRawTypeDwg, DwgR2004(2000, 144), true, 252},
        LayoutCase{"dwg_r2004_without_the_first_sequence", kRawTypeDwg, Put(DwgR2004(2000, 900), 128, "x"), true, 0},
        // The device ends before a second copy: the drawing ends with it (with the zeros of its last sector).
        LayoutCase{"dwg_r2004_never_again", kRawTypeDwg, DwgR2004(9000, 0), true, 9216},
        LayoutCase{"dwg_r2004_never_again_within_one_sector", kRawTypeDwg, DwgR2004(512, 0), true, 0},
        LayoutCase{"dwg_other_version", kRawTypeDwg, std::string("AC1021\0\0", 8) + Zeros(600), false, 0},
        LayoutCase{"3ds", kRawType3ds, Mesh(5000, 4000), true, 5000},
        LayoutCase{"3ds_editor_as_long_as_main", kRawType3ds, Mesh(5000, 5000), true, 5000},
        LayoutCase{"3ds_editor_longer_than_main", kRawType3ds, Mesh(5000, 5001), false, 0},
        LayoutCase{"3ds_main_of_no_bytes", kRawType3ds, Mesh(0, 0), false, 0},
        // assimp's own output has no version chunk, so the editor chunk is not at 16.
        LayoutCase{"3ds_without_version_chunk", kRawType3ds, Le16(0x4D4D) + Le32(600) + Le16(0x3D3D) + Le32(500) + Zeros(600), false, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DrawingAnalysers, EndMarkerSearchesStopAtTheSettingsMaximum) {
    // The analysers fall into two groups under this limit. A search that finds no marker by then
    // gives the limit plus one, 4097, while a size stated by a header is accepted up to 4096 and
    // refused or left unmeasured beyond it.
    GetScanSettings()->maxRawFileSize = 4096;
    const std::string dxf = kDxfStart + std::string(20000, 'x') + "EOF\r\n";
    EXPECT_EQ(Measure(*OnlyAnalyserForType(kRawTypeDxf), dxf).size, 4097u);
    const std::string fh11 = Fh11("11", std::string(20000, 'f') + kFh11End);
    EXPECT_EQ(Measure(*OnlyAnalyserForType(kRawTypeFh11), fh11).size, 4097u);
    // The R2004 search gives the first position past the maximum.
    EXPECT_EQ(Measure(*OnlyAnalyserForType(kRawTypeDwg), DwgR2004(20000, 0)).size, 4097u);
    // The limit bounds the search and not the resulting size. This copy fills bytes 4080 to 4095,
    // the last place that fits below the maximum, and its 108 bytes take the drawing to 4188.
    EXPECT_EQ(Measure(*OnlyAnalyserForType(kRawTypeDwg), DwgR2004(20000, 4096 - 16)).size, 4096u - 16 + 108);
    // Sizes stated by headers past the maximum are refused.
    EXPECT_FALSE(Measure(*OnlyAnalyserForType(kRawTypeWmf), WmfHeader(2049)).identified);
    // 2048 words are exactly 4096 bytes, so the maximum itself is still allowed. The placeable
    // header uses up 22 of those bytes: 2037 words give 4074 + 22 = 4096, and 2038 words give
    // 4098.
    EXPECT_TRUE(Measure(*OnlyAnalyserForType(kRawTypeWmf), WmfHeader(2048)).identified);
    EXPECT_FALSE(Measure(*OnlyAnalyserForType(kRawTypeWmf), Placeable(WmfHeader(2038))).identified);
    EXPECT_TRUE(Measure(*OnlyAnalyserForType(kRawTypeWmf), Placeable(WmfHeader(2037))).identified);
    EXPECT_FALSE(Measure(*OnlyAnalyserForType(kRawTypeEmf), EmfHeader(4097)).identified);
    EXPECT_FALSE(Measure(*OnlyAnalyserForType(kRawType3ds), Mesh(4097, 10)).identified);
    // A section that ends past the maximum leaves the drawing unmeasured.
    EXPECT_EQ(Measure(*OnlyAnalyserForType(kRawTypeDwg), DwgR13("AC1015", 600, {{4000, 97}}, 1, 5000)).size, 0u);
    // The section ends at 4000 + 96 = 4096, right on the maximum; one byte more, as above, and no
    // length is given.
    EXPECT_EQ(Measure(*OnlyAnalyserForType(kRawTypeDwg), DwgR13("AC1015", 600, {{4000, 96}}, 1, 5000)).size, 4096u);
}

TEST_F(DrawingAnalysers, R2004SearchCrossesWindowsAndFindsACopyAtAWindowEdge) {
    // Copies that straddle the end of the first 512 KiB window, start at the second, or lie past its slack.
    for (size_t at : {size_t{kRawWindowBytes} - 8, size_t{kRawWindowBytes}, size_t{kRawWindowBytes} + 1, size_t{kRawWindowBytes} + 600}) {
        // A copy 8 bytes before the edge has half its 16 bytes in each window, so a search that
        // looked at each window by itself would miss it. The extra 4096 bytes leave room for the
        // furthest copy and its 108 bytes.
        EXPECT_EQ(Measure(*OnlyAnalyserForType(kRawTypeDwg), DwgR2004(kRawWindowBytes + 4096, at)).size, at + 108) << at;
    }
}

TEST_F(DrawingAnalysers, WalksThatReachWhatTheDeviceHoldsLeaveNoLength) {
    // The end marker and the section lie past the sectors the scan's ring holds, or past the device's end.
    const std::string dxf = kDxfStart + std::string(700000, 'x') + "EOF\r\n";
    // The cut leaves 307200 bytes, all of them start lines and filler, so the search comes to the
    // end of the ring with no marker seen and must give no length rather than a guess.
    EXPECT_EQ(velta::test::MeasureFirstHit(*OnlyAnalyserForType(kRawTypeDxf), dxf.substr(0, 600 * 512),
                                           velta::test::ReadEnd::Ring).size, 0u);
    const std::string dwg = DwgR13("AC1015", 700000, {{800000, 100}}, 1, 800100);
    // The device holds the same 307200 bytes, but the image seeker points to 700000 and the
    // section to 800000.
    MemoryDevice cutDwg(dwg.substr(0, 600 * 512));
    EXPECT_EQ(Measure(*OnlyAnalyserForType(kRawTypeDwg), cutDwg, dwg).size, 0u);
    // The same drawing on a device that holds all of it measures 800000 + 100, which shows that
    // the zero above comes from the cut and not from the header.
    EXPECT_EQ(Measure(*OnlyAnalyserForType(kRawTypeDwg), dwg).size, 800100u);
}

// A search that meets the device's own end before its marker ends the file there, as one that meets the limit
// does; the end of the scan's ring leaves it for a later measure. Unreadable sectors read as zeros.
TEST_F(DrawingAnalysers, EndSearchesEndWithTheDevice) {
    using velta::test::ReadEnd;
    struct Drawing {
        int type;
        std::string bytes;
    };
    // Each drawing is padded to 2048 bytes, four whole sectors, so the device adds no zeros of its
    // own and its end falls exactly at the expected size. FH11 subtracts the 56 bytes that come
    // before its body.
    const Drawing drawings[] = {{kRawTypeDxf, kDxfStart + std::string(2048 - kDxfStart.size(), 'x')},
                                {kRawTypeFh11, Fh11("11", std::string(2048 - 56, 'f'))},
                                {kRawTypeDwg, DwgR2004(2048, 0)}};
    for (const auto& [type, bytes] : drawings) {
        ASSERT_EQ(bytes.size(), 2048u) << type;
        std::unique_ptr<IRawFileAnalyser> analyser = OnlyAnalyserForType(type);
        EXPECT_EQ(velta::test::MeasureFirstHit(*analyser, bytes, ReadEnd::Device).size, 2048u) << type;
        // The exact length over zeros is left open. What counts is that there is one, and that
        // damaged sectors give the same.
        const uint64_t overZeros = velta::test::MeasureFirstHit(*analyser, bytes, ReadEnd::Zeros).size;
        EXPECT_NE(overZeros, 0u) << type;
        EXPECT_EQ(velta::test::MeasureFirstHit(*analyser, bytes, ReadEnd::Damage).size, overZeros) << type;
        EXPECT_EQ(velta::test::MeasureFirstHit(*analyser, bytes, ReadEnd::Ring).size, 0u) << type;
    }
}

// An R2004 drawing whose search crosses unreadable sectors goes on over them as zeros to its trailer.
TEST_F(DrawingAnalysers, R2004SearchGoesOnOverUnreadableSectors) {
    std::unique_ptr<IRawFileAnalyser> dwg = OnlyAnalyserForType(kRawTypeDwg);
    // The second copy lies 6000 bytes into the second window, wholly inside that window's sector
    // 11, as does the end of its 108 bytes. The bad sectors start at 1 or later and miss that one,
    // so the first sequence, in sector 0, and the second both stay readable while the damage falls
    // before, between or after them.
    const std::string bytes = DwgR2004(kRawWindowBytes + 8192, kRawWindowBytes + 6000);
    for (const uint64_t badSector :
         {uint64_t{1}, uint64_t{3}, uint64_t{kRawWindowSectors}, uint64_t{kRawWindowSectors} + 5, uint64_t{kRawWindowSectors} + 14}) {
        MemoryDevice device(bytes);
        device.AddBadSectors(badSector, 2);
        EXPECT_EQ(Measure(*dwg, device, bytes).size, kRawWindowBytes + 6000 + 108) << badSector;
    }
}

TEST(DrawingAnalyserRows, EveryFormatHasItsRowAndCode) {
    // This list is kept by hand, so a new drawing format has to be added here as well as to the
    // registry. The null check must be fatal because the next line dereferences the analyser.
    for (int code : {kRawType3ds, kRawTypeDwg, kRawTypeDxf, kRawTypeEmf, kRawTypeEps, kRawTypeFh11, kRawTypeWmf}) {
        std::unique_ptr<IRawFileAnalyser> analyser = OnlyAnalyserForType(code);
        ASSERT_NE(analyser, nullptr);
        EXPECT_EQ(analyser->typeCode, code);
    }
}

TEST(DrawingCarve, EveryDrawingBackExactAndNoFalseHits) {
    const std::string samples = velta::test::FamilySamplesDir(kDrawings);
    ASSERT_FALSE(samples.empty());
    const std::string dir = ScratchDir("drawings-carve");
    ASSERT_EQ(velta::test::LayCarvingImage(samples, dir, "--copies 2"), 0);
    const std::vector<velta::test::LaidSample> originals = velta::test::ReadLaidSamples(dir + "/manifest.tsv");
    // Seventeen samples at two copies each. A wrong count here means that the image is not what
    // the rest of the test assumes.
    ASSERT_EQ(originals.size(), 34u);
    std::string carve;
    // The probe is also asked for dwg and fh11, although the image holds no such files. A hit of
    // either type at a place where no sample starts fails the lookup below.
    ASSERT_EQ(RunShell(ProbePath() + " carve " + dir + "/image.img " + dir + "/out --types wmf,emf,eps,dxf,3ds,dwg,fh11 2>/dev/null", &carve), 0);
    std::map<uint64_t, const velta::test::LaidSample*> byOffset;
    // The map points into originals, so that vector must not be changed while the map is in use.
    // Keys are byte offsets, which is why the sector of each hit is multiplied by 512 for the
    // lookup.
    for (const velta::test::LaidSample& o : originals) byOffset[o.offset] = &o;
    std::map<std::string, std::string> hashes = velta::test::Sha256ByPath(dir + "/out");
    size_t files = 0;
    for (const velta::test::CarvedFile& c : velta::test::ParseCarvedFiles(carve)) {
        ++files;
        // The assertion is fatal because the lines after it read through the iterator.
        const auto it = byOffset.find(c.startSector * 512);
        ASSERT_NE(it, byOffset.end()) << "a hit where no drawing starts: " << c.path;
        // A path without a hash makes the map yield an empty string, which then fails the
        // comparison instead of passing unseen.
        EXPECT_EQ(hashes[c.path], it->second->sha) << it->second->name << " as " << c.path;
        const std::string extension = it->second->name.substr(it->second->name.rfind('.') + 1);
        std::string upper;
        // toupper is undefined for negative values other than EOF, so the character is made
        // unsigned first. The carved path must end in the sample's extension in capitals, as
        // shapes.wmf must come back with WMF.
        for (char ch : extension) upper.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(ch))));
        EXPECT_EQ(c.path.substr(c.path.size() - upper.size()), upper) << c.path;
    }
    // The loop looks only at hits, so a drawing that was never carved shows up in this count and
    // nowhere else.
    EXPECT_EQ(files, originals.size()) << carve;
}
