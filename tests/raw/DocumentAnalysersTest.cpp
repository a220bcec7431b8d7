// The document, font, help, mail and database analysers: real files from Ghostscript, chmcmd and Debian's fonts,
// written text files and built headers, carved exact; hostile headers bounded; the probe carving them off an image.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>

#include "CarvingFixtures.h"
#include "engine/model/CScanSettings.h"
#include "engine/model/RawFileType.h"
#include "raw/RawAnalyserRegistry.h"
#include "raw/SectorWindowReader.h"
#include "support/ByteBuilders.h"
#include "support/MemoryDevice.h"
#include "support/ParamName.h"
#include "support/TestSupport.h"

using velta::test::Be16;
using velta::test::Be32;
using velta::test::Le16;
using velta::test::Le32;
using velta::test::Le64;
using velta::test::Measured;
using velta::test::RunShell;

namespace {

const velta::test::SampleFamily kDocuments{"make-carving-documents-samples.sh", "carving-documents-samples",
                                          {"gs", "chmcmd", "iconv", "python3"}};

std::string DocumentSample(const std::string& name) { return velta::test::FamilySample(kDocuments, name); }

// The one analyser the registry makes for a type (the first, for HTML, which has two).
std::unique_ptr<IRawFileAnalyser> MakeAnalyser(uint32_t type, size_t index = 0) {
    RawAnalyserList list;
    CreateRawAnalysersForType(type, list);
    EXPECT_GT(list.size(), index) << type;
    return list.size() > index ? std::move(list[index]) : nullptr;
}

// Scan settings changed for one test and put back after it.
class WithMaxRawFileSize {
public:
    explicit WithMaxRawFileSize(int64_t max) : m_saved(GetScanSettings()->maxRawFileSize) {
        if (max != 0) GetScanSettings()->maxRawFileSize = max;
    }
    ~WithMaxRawFileSize() { GetScanSettings()->maxRawFileSize = m_saved; }

private:
    int64_t m_saved;
};

std::string Hex(const std::string& hex) {
    std::string out;
    for (size_t i = 0; i + 1 < hex.size(); i += 2) out += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    return out;
}
// bytes written over base at offset (base grown when needed).
std::string Put(std::string base, size_t offset, const std::string& bytes) {
    if (base.size() < offset + bytes.size()) base.resize(offset + bytes.size(), '\0');
    base.replace(offset, bytes.size(), bytes);
    return base;
}
// ASCII text as UTF-16LE units.
std::string Wide(const std::string& text) {
    std::string out;
    for (char c : text) out += std::string{c, '\0'};
    return out;
}

// A CHM header as chmcmd writes it once patched: ITSF, header length 96, both GUIDs, 510 at 96, length at 104.
std::string ChmHeader(uint64_t length) {
    std::string h = Put(std::string(512, '\0'), 0, "ITSF" + Le32(3) + Le32(96) + Le32(1));
    h = Put(h, 24, Hex("10FD017CAA7BD0119E0C00A0C922E6EC") + Hex("11FD017CAA7BD0119E0C00A0C922E6EC"));
    return Put(Put(h, 96, Le32(510)), 104, Le64(length));
}

// A TrueType directory of the given tags, every table of the given length.
std::string TtfDirectory(const std::vector<std::string>& tags, uint32_t length) {
    std::string d = Be32(0x00010000) + Be16(static_cast<uint16_t>(tags.size())) + std::string(6, '\0');
    for (const std::string& tag : tags) d += tag + Be32(0) + Be32(0) + Be32(length);
    return d;
}
std::vector<std::string> Tags(int known, int unknown) {
    static const char* kKnown[] = {"cmap", "glyf", "head", "hhea", "hmtx", "loca", "maxp", "name", "post", "OS/2"};
    std::vector<std::string> tags;
    for (int i = 0; i < known; ++i) tags.push_back(kKnown[i % 10]);
    for (int i = 0; i < unknown; ++i) tags.push_back("zz" + std::string(1, static_cast<char>('a' + i)) + "z");
    return tags;
}

// A store header whose file-end field at `at` is 32 bits (ANSI) or 64 bits (Unicode) wide.
std::string Pst(uint8_t version, size_t at, uint64_t size, bool wide = false) {
    std::string h = Put(std::string(512, 'p'), 0, "!BDN");
    h[10] = static_cast<char>(version);
    return Put(h, at, wide ? Le64(size) : Le32(static_cast<uint32_t>(size)));
}

const std::string kJetHeader = std::string("\x00\x01\x00\x00Standard Jet DB\x00", 20);
constexpr uint8_t kJet3 = 0, kJet4 = 1, kAce14 = 3;
// The header page of a database engine: Jet 3 pages are 2 KiB, the later ones 4 KiB.
std::string JetHeaderPage(uint8_t version) {
    std::string page = Put(std::string(version == kJet3 ? 2048 : 4096, 'h'), 0, kJetHeader);
    page[0x14] = static_cast<char>(version);
    return page;
}
std::string MdbPage(uint8_t type, size_t bytes = 2048) { return static_cast<char>(type) + std::string(bytes - 1, 'r'); }

// ---- real and written files -------------------------------------------------------------------------------------

struct SampleCase {
    const char* sample;
    uint32_t type;   // the type whose analysers are asked
    size_t index;    // which of them (the UTF-16 HTML analyser is the second for 37)
    uint32_t typeCode;
    const char* tail;  // what follows the file on the device
};

class DocumentSamples : public ::testing::TestWithParam<SampleCase> {};

TEST_P(DocumentSamples, CarvedToTheFileSize) {
    const SampleCase& c = GetParam();
    const std::string file = DocumentSample(c.sample);
    ASSERT_FALSE(file.empty());
    auto analyser = MakeAnalyser(c.type, c.index);
    ASSERT_NE(analyser, nullptr);
    const Measured m = velta::test::MeasureFirstHit(*analyser, file + c.tail + std::string(8192, '\0'));
    EXPECT_TRUE(m.identified);
    EXPECT_EQ(m.typeCode, c.typeCode);
    EXPECT_EQ(m.size, file.size());
}

// Tails that a carver must not run into: another document, binary bytes, a page of a foreign type.
INSTANTIATE_TEST_SUITE_P(
    Samples, DocumentSamples,
    ::testing::Values(SampleCase{"letter.pdf", 57, 0, 57, "%PDF-1.7\n%binary"},
                      SampleCase{"drawing.pdf", 57, 0, 57, ""},
                      SampleCase{"letter-crlf.pdf", 57, 0, 57, ""},
                      SampleCase{"sans.ttf", 75, 0, 75, "\x01\x02"},
                      SampleCase{"mono.ttf", 75, 0, 75, ""},
                      SampleCase{"serif-bold.ttf", 75, 0, 75, ""},
                      SampleCase{"help.chm", 14, 0, 14, "ITSF"},
                      SampleCase{"report.rtf", 70, 0, 70, "}}}\r\n"},
                      SampleCase{"note.rtf", 70, 0, 70, "{\\rtf1 next}"},
                      SampleCase{"plain.html", 37, 0, 37, "\n<html>next</html>"},
                      SampleCase{"typed.html", 37, 0, 37, ""},
                      SampleCase{"commented.html", 37, 0, 37, ""},
                      SampleCase{"wide.html", 37, 1, 37, "\xFF\xFE"},
                      SampleCase{"guide.hlp", 36, 0, 36, ""},
                      SampleCase{"mail-ansi.pst", 64, 0, 64, ""},
                      SampleCase{"mail-unicode.pst", 64, 0, 64, ""},
                      SampleCase{"cache.ost", 64, 0, 64, ""},
                      SampleCase{"inbox.dbx", 22, 0, 22, ""},
                      SampleCase{"orders.mdb", 44, 0, 44, "\x06 page of a foreign type"},
                      SampleCase{"orders-jet4.mdb", 44, 0, 44, "\x06 page of a foreign type"},
                      SampleCase{"budget.mny", 46, 0, 46, ""},
                      SampleCase{"notes.one", 56, 0, 56, ""}),
    [](const ::testing::TestParamInfo<SampleCase>& info) {
        return velta::test::CaseName(info.param.sample);
    });

// The "Raw Files" tree measures a hit by its class code, so a UTF-16 hit meets the 8-bit analyser first.
TEST(DocumentSamples, Utf16HitMeasuredByTheFirstHtmlAnalyser) {
    const std::string file = DocumentSample("wide.html");
    ASSERT_FALSE(file.empty());
    auto wide = MakeAnalyser(37, 1);
    auto first = MakeAnalyser(37, 0);
    ASSERT_TRUE(wide && first);
    MemoryDevice device(file + std::string(4096, 'z'));
    RawWindowLease lease(RawWindowLease::Mode::Wait);
    CRawFileInfo hit;
    ASSERT_TRUE(wide->Identify(SectorBytes(device.Sector(0), 512), hit));
    EXPECT_TRUE(first->DetermineLength(hit, &device));
    EXPECT_EQ(hit.size, file.size());
}

TEST(DocumentSamples, FixturesAreWhatTheAnalysersRead) {
    // Ghostscript ends its files with "%%EOF" and a line feed; the fonts' tables add up to the file.
    const std::string pdf = DocumentSample("letter.pdf");
    ASSERT_GT(pdf.size(), 6u);
    EXPECT_EQ(pdf.substr(pdf.size() - 6), "%%EOF\n");
    const std::string chm = DocumentSample("help.chm");
    ASSERT_GT(chm.size(), 112u);
    EXPECT_EQ(static_cast<uint8_t>(chm[40]), 0x11);
    EXPECT_EQ(chm.substr(104, 8), Le64(chm.size()));
    const std::string wide = DocumentSample("wide.html");
    EXPECT_EQ(wide.substr(0, 4), std::string("\xFF\xFE<\0", 4));
    EXPECT_EQ(wide.substr(wide.size() - 18), Wide("</html>\r\n"));
    // Line ends after the end markers of every kind, so the carved lengths must take each in whole.
    const std::string crLf = DocumentSample("letter-crlf.pdf");
    EXPECT_EQ(crLf.substr(crLf.size() - 7), "%%EOF\r\n");
    EXPECT_EQ(DocumentSample("plain.html").back(), '\n');
    const std::string typed = DocumentSample("typed.html");
    EXPECT_EQ(typed.substr(typed.size() - 9), "</html>\r\n");
    const std::string report = DocumentSample("report.rtf");
    EXPECT_EQ(report.substr(report.size() - 3), "}\r\n");
    EXPECT_EQ(DocumentSample("orders-jet4.mdb").substr(0x14, 1), std::string(1, '\x01'));
}

// ---- built layouts and hostile headers --------------------------------------------------------------------------

struct LayoutCase {
    const char* name;
    uint32_t type;
    size_t index;
    std::string bytes;
    bool identified;
    uint64_t size;
    uint32_t typeCode = 0;       // 0: the analyser's own code
    int64_t maxRawFileSize = 0;  // 0: the default setting
    uint64_t sectorBudget = 4200;  // sectors the analyser may read
};

class DocumentLayouts : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(DocumentLayouts, Measured) {
    const LayoutCase& c = GetParam();
    WithMaxRawFileSize max(c.maxRawFileSize);
    auto analyser = MakeAnalyser(c.type, c.index);
    ASSERT_NE(analyser, nullptr);
    const Measured m = velta::test::MeasureFirstHit(*analyser, c.bytes);
    EXPECT_EQ(m.identified, c.identified);
    EXPECT_EQ(m.size, c.size);
    if (c.identified) {
        EXPECT_EQ(m.typeCode, c.typeCode != 0 ? c.typeCode : static_cast<uint32_t>(analyser->typeCode));
    }
    EXPECT_LE(m.sectorsRead, c.sectorBudget);
}

const std::string kPdfBody = "%PDF-1.4\n1 0 obj <</Type /Catalog>> endobj\ntrailer\n<<>>\n";
const size_t kEof = kPdfBody.size();
const std::string kUpdate = "2 0 obj <<>> endobj\nstartxref\n9\n";
const std::string kHtml = "<html><body>text</body>";

INSTANTIATE_TEST_SUITE_P(
    Pdf, DocumentLayouts,
    ::testing::Values(
        LayoutCase{"EofLfThenZerosKeepsTheLf", 57, 0, kPdfBody + "%%EOF\n" + std::string(600, '\0'), true, kEof + 6},
        LayoutCase{"EofCrLfThenZerosKeepsBoth", 57, 0, kPdfBody + "%%EOF\r\n" + std::string(600, '\0'), true, kEof + 7},
        LayoutCase{"EofCrThenZerosKeepsTheCr", 57, 0, kPdfBody + "%%EOF\r" + std::string(600, '\0'), true, kEof + 6},
        // One line end and nothing more: not the empty line after it, not a zero byte.
        LayoutCase{"EofLfLfKeepsOneLineEnd", 57, 0, kPdfBody + "%%EOF\n\n" + std::string(600, '\0'), true, kEof + 6},
        LayoutCase{"EofWithoutLineEndEndsAtIt", 57, 0, kPdfBody + "%%EOF" + std::string(600, '\0'), true, kEof + 5},
        // The look-ahead after the first "%%EOF" sees CR, LF and text: the scan goes on from its LF.
        LayoutCase{"UpdatedFileRunsToItsLastEof", 57, 0, kPdfBody + "%%EOF\r\n" + kUpdate + "%%EOF\n" + std::string(600, '\0'),
                   true, kEof + 7 + kUpdate.size() + 6},
        // An Illustrator file keeps the line end of its "%%EOF" as a PDF does.
        LayoutCase{"IllustratorKeepsItsCrLf", 57, 0,
                   kPdfBody + "%!PS-Adobe-3.0\n%%EOF\r\n" + std::string(600, '\0'), true, kEof + 15 + 7, 5},
        LayoutCase{"IllustratorKeepsItsLf", 57, 0, kPdfBody + "%!PS-Adobe-3.0\n%%EOF\n" + std::string(600, '\0'), true,
                   kEof + 15 + 6, 5},
        LayoutCase{"LostEofEndsAtTheNextPdf", 57, 0, kPdfBody + std::string(3000, 'x') + "%PDF-1.5\n" + std::string(600, '\0'),
                   true, kEof + 3000},
        // The device's own end ends a file whose "%%EOF" is lost, with the zeros of its last sector.
        LayoutCase{"NoEndBeforeTheDeviceEndEndsWithTheDevice", 57, 0, kPdfBody + std::string(5000, 'x'), true,
                   (kEof + 5000 + 511) / 512 * 512},
        LayoutCase{"NoEndByTheLimitGetsLimitPlusOne", 57, 0, kPdfBody + std::string(9000, 'x'), true, 4097, 0, 4096},
        LayoutCase{"LowerCaseHeaderIsNotPdf", 57, 0, "%pdf-1.4\n%%EOF\n", false, 0}),
    velta::test::ParamName{});

INSTANTIATE_TEST_SUITE_P(
    Rtf, DocumentLayouts,
    ::testing::Values(
        LayoutCase{"BalancedEndsAfterTheLastBraceAndItsCrLf", 70, 0, "{\\rtf1{\\b x}{\\i {y}}}\r\n{\\rtf1}", true, 23},
        LayoutCase{"BalancedKeepsOneLf", 70, 0, "{\\rtf1 x}\n\n{\\rtf1}", true, 10},
        LayoutCase{"BalancedKeepsALoneCr", 70, 0, "{\\rtf1 x}\r{\\rtf1}", true, 10},
        LayoutCase{"CutShortEndsAtTheFirstZero", 70, 0, "{\\rtf1{\\b x}{\\i y" + std::string(600, '\0'), true, 17},
        LayoutCase{"UnbalancedEndsAtTheLimit", 70, 0, "{\\rtf1" + std::string(3000, '{'), true, 1001, 0, 1000},
        LayoutCase{"ClosingBraceFirstEndsAtOnce", 70, 0, "{\\rtf}" + std::string(600, 'z'), true, 6},
        LayoutCase{"OtherControlWordIsNotRtf", 70, 0, "{\\rtx1 }", false, 0}),
    velta::test::ParamName{});

INSTANTIATE_TEST_SUITE_P(
    Html, DocumentLayouts,
    ::testing::Values(
        LayoutCase{"ClosingTagInAnyCaseAndItsLf", 37, 0, kHtml + "</HtMl>\nnext", true, kHtml.size() + 8},
        LayoutCase{"ClosingTagAndOneCrLf", 37, 0, kHtml + "</html>\r\n\r\nnext", true, kHtml.size() + 9},
        LayoutCase{"ClosingTagWithoutLineEnd", 37, 0, kHtml + "</html><p>", true, kHtml.size() + 7},
        LayoutCase{"DocumentTypeFirst", 37, 0, "<!doctype html>" + kHtml + "</html>", true, 15 + kHtml.size() + 7},
        LayoutCase{"CommentThenRootTagAt504", 37, 0, Put("<!--" + std::string(600, ' '), 504, "<html>") + "</html>", true, 611},
        LayoutCase{"CommentThenRootTagAt505IsNotHtml", 37, 0, Put("<!--" + std::string(600, ' '), 505, "<html>"), false, 0},
        LayoutCase{"SpaceBeforeRootTagIsNotHtml", 37, 0, " <html></html>", false, 0},
        // No closing tag in the first MiB: the limit and one byte.
        LayoutCase{"NoClosingTagGetsOneMiBAndOne", 37, 0, kHtml + std::string(0x110000, 'w'), true, 0x100001, 0, 0, 3500}),
    velta::test::ParamName{});

const std::string kWideHead = "\xFF\xFE" + Wide("<html><body>");

INSTANTIATE_TEST_SUITE_P(
    UnicodeHtml, DocumentLayouts,
    ::testing::Values(
        LayoutCase{"ClosingTagAndItsCrLf", 37, 1, kWideHead + Wide("x</HTML>\r\n"), true, 2 + 2 * 13 + 18},
        LayoutCase{"ClosingTagAndItsLf", 37, 1, kWideHead + Wide("x</HTML>\n\n"), true, 2 + 2 * 13 + 16},
        LayoutCase{"ClosingTagWithoutLineEnd", 37, 1, kWideHead + Wide("x</HTML><p>"), true, 2 + 2 * 13 + 14},
        LayoutCase{"ZeroUnitEndsTheFile", 37, 1, kWideHead + Wide("abc") + std::string(600, '\0'), true, 2 + 2 * 15},
        LayoutCase{"NextByteOrderMarkEndsTheFile", 37, 1, kWideHead + Wide("ab") + "\xFF\xFE" + Wide("<html>"), true, 2 + 2 * 14},
        LayoutCase{"DeclarationThenRootTag", 37, 1, "\xFF\xFE" + Wide("<!DOCTYPE html><html>y</html>\n"), true, 2 + 2 * 30},
        // A unit whose low byte is a letter is not the letter: U+0148 against "H".
        LayoutCase{"UnitsAboveAsciiNeverMatchALetter", 37, 1,
                   kWideHead + Wide("</") + std::string("\x48\x01", 2) + Wide("TML>zz") + std::string(600, '\0'), true,
                   2 + 2 * 21},
        LayoutCase{"RootTagMissingFromTheFirstSectorGetsNoLength", 37, 1, "\xFF\xFE" + Wide("<head>") + std::string(600, 'a'),
                   true, 0},
        LayoutCase{"NoEndInTheFirstMiB", 37, 1, kWideHead + Wide(std::string(0x90000, 'w')), true, 0x100002, 0, 0, 3500},
        LayoutCase{"EightBitHtmlIsNotWide", 37, 1, "<html>\xFF\xFE", false, 0}),
    velta::test::ParamName{});

// head, filler up to where the marker ends at the first window's end, the marker, then what follows.
std::string MarkerAtTheWindowEnd(const std::string& head, char filler, const std::string& marker, const std::string& after) {
    return head + std::string(kRawWindowBytes - head.size() - marker.size(), filler) + marker + after + std::string(600, '\0');
}

// The line end lies in the next window, read for it alone.
INSTANTIATE_TEST_SUITE_P(
    LineEndInTheNextWindow, DocumentLayouts,
    ::testing::Values(
        LayoutCase{"Pdf", 57, 0, MarkerAtTheWindowEnd(kPdfBody, 'x', "%%EOF", "\r\n"), true, kRawWindowBytes + 2},
        LayoutCase{"Rtf", 70, 0, MarkerAtTheWindowEnd("{\\rtf1 ", 'x', "}", "\r\n"), true, kRawWindowBytes + 2},
        LayoutCase{"Html", 37, 0, MarkerAtTheWindowEnd(kHtml, 'w', "</html>", "\r\n"), true, kRawWindowBytes + 2},
        LayoutCase{"Utf16Html", 37, 1, MarkerAtTheWindowEnd(kWideHead, 'w', Wide("</html>"), Wide("\r\n")), true,
                   kRawWindowBytes + 4}),
    velta::test::ParamName{});

// ---- where the bytes run out ------------------------------------------------------------------------------------

// head filled with c up to size bytes.
std::string FilledTo(const std::string& head, size_t size, char c) { return head + std::string(size - head.size(), c); }

struct EndCase {
    const char* name;
    uint32_t type;
    size_t index;
    std::string bytes;    // whole sectors: the device ends where they do
    uint64_t atDeviceEnd;  // the size the device's end gives; the ring's end gives none, unreadable sectors zeros
};

class DocumentEnds : public ::testing::TestWithParam<EndCase> {};

TEST_P(DocumentEnds, TextScanEndsAtTheDeviceEndAndWaitsAtDamageOrTheRingEnd) {
    const EndCase& c = GetParam();
    ASSERT_EQ(c.bytes.size() % 512, 0u);
    auto analyser = MakeAnalyser(c.type, c.index);
    ASSERT_NE(analyser, nullptr);
    using velta::test::ReadEnd;
    EXPECT_EQ(velta::test::MeasureFirstHit(*analyser, c.bytes, ReadEnd::Device).size, c.atDeviceEnd);
    const uint64_t overZeros = velta::test::MeasureFirstHit(*analyser, c.bytes, ReadEnd::Zeros).size;
    EXPECT_NE(overZeros, 0u);
    EXPECT_EQ(velta::test::MeasureFirstHit(*analyser, c.bytes, ReadEnd::Damage).size, overZeros);
    EXPECT_EQ(velta::test::MeasureFirstHit(*analyser, c.bytes, ReadEnd::Ring).size, 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Documents, DocumentEnds,
    ::testing::Values(
        // Text in the slack after "%%EOF" reads as an update that goes on.
        EndCase{"PdfWithTextAfterEofKeepsItsSize", 57, 0, FilledTo(kPdfBody + "%%EOF\n", 1024, 'y'), kEof + 6},
        EndCase{"UpdatedPdfEndsAfterItsLastEof", 57, 0, FilledTo(kPdfBody + "%%EOF\r\n" + kUpdate + "%%EOF\r\n", 1536, 'y'),
                kEof + 7 + kUpdate.size() + 7},
        // A line end cut by the device's end keeps what is there; one that may go on in unread sectors waits.
        EndCase{"PdfEofAndCrAtTheDeviceEnd", 57, 0, FilledTo(kPdfBody, 1024 - 6, 'x') + "%%EOF\r", 1024},
        EndCase{"HtmlClosingTagAndCrAtTheDeviceEnd", 37, 0, FilledTo(kHtml, 1024 - 8, 'w') + "</html>\r", 1024},
        EndCase{"HtmlClosingTagAtTheDeviceEnd", 37, 0, FilledTo(kHtml, 1024 - 7, 'w') + "</html>", 1024},
        EndCase{"Utf16ClosingTagAndCrAtTheDeviceEnd", 37, 1, FilledTo(kWideHead, 1024 - 16, 'w') + Wide("</html>\r"), 1024},
        EndCase{"HtmlWithoutClosingTagEndsWithTheDevice", 37, 0, FilledTo(kHtml, 1024, 'w'), 1024},
        EndCase{"Utf16HtmlWithoutClosingTagEndsWithTheDevice", 37, 1, FilledTo(kWideHead, 1024, 'w'), 1024}),
    velta::test::ParamName{});

INSTANTIATE_TEST_SUITE_P(
    HeaderSized, DocumentLayouts,
    ::testing::Values(
        LayoutCase{"Chm64BitLengthBoundByTheLimit", 14, 0, ChmHeader(0x7000000000000000ull), true, 524288000},
        LayoutCase{"ChmWithChmcmdsFirstGuidByteIsNotChm", 14, 0, Put(ChmHeader(4096), 40, "\x10"), false, 0},
        LayoutCase{"ChmOtherSectionMarkIsNotChm", 14, 0, Put(ChmHeader(4096), 96, Le32(511)), false, 0},
        LayoutCase{"ChmNonZeroReservedIsNotChm", 14, 0, Put(ChmHeader(4096), 116, Le32(1)), false, 0},
        LayoutCase{"HlpSize", 36, 0, Le32(0x00035F3F) + Le32(600) + Le32(0) + Le32(4096), true, 4096},
        LayoutCase{"HlpBelowASectorIsNotHlp", 36, 0, Le32(0x00035F3F) + Le32(16) + Le32(0) + Le32(511), false, 0},
        LayoutCase{"HlpSizeBeforeItsDirectoryIsNotHlp", 36, 0, Le32(0x00035F3F) + Le32(5000) + Le32(0) + Le32(4096), false, 0},
        LayoutCase{"HlpFullSizeBoundByTheLimit", 36, 0, Le32(0x00035F3F) + Le32(600) + Le32(0) + Le32(0xFFFFFFFF), true,
                   524288000},
        LayoutCase{"PstAnsiFileEndAt168", 64, 0, Pst(14, 168, 81920), true, 81920},
        LayoutCase{"PstUnicodeFileEndAt184", 64, 0, Pst(23, 184, 90112, true), true, 90112},
        // The Unicode layout serves every later version, as the OST of the later mail clients (36).
        LayoutCase{"OstVersion36FileEndAt184", 64, 0, Pst(36, 184, 90112, true), true, 90112},
        LayoutCase{"PstUnicodeFileEndIs64BitsWide", 64, 0, Pst(23, 184, 0x100005000ull, true), true, 524288000},
        LayoutCase{"PstOtherVersionOneMiB", 64, 0, Pst(21, 168, 81920), true, 0x100000},
        LayoutCase{"PstZeroFileEndGivesNoLength", 64, 0, Pst(14, 168, 0), true, 0},
        LayoutCase{"DbxFirstClsid", 22, 0, Put(Hex("CFAD12FEC5FD746F66E3D1119A4E00C0"), 124, Le32(70000)), true, 70000},
        LayoutCase{"DbxSecondClsid", 22, 0, Put(Hex("CFAD12FEC6FD746F66E3D1119A4E00C0"), 124, Le32(4096)), true, 4096},
        LayoutCase{"DbxThirdClsid", 22, 0, Put(Hex("CFAD12FEC7FD746F66E3D1119A4E00C0"), 124, Le32(4096)), true, 4096},
        LayoutCase{"DbxFourthClsid", 22, 0, Put(Hex("CFAD12FE309DFE268F1AD211AABF0060"), 124, Le32(4096)), true, 4096},
        LayoutCase{"DbxOlderHeader", 22, 0, Put(Hex("4A4D463603001000"), 124, Le32(8192)), true, 8192},
        // Listed as a hit, but with no length and no length step it never reaches the tree.
        LayoutCase{"DbxZeroSizeGivesNoLength", 22, 0, Put(Hex("CFAD12FEC5FD746F66E3D1119A4E00C0"), 124, Le32(0)), true, 0},
        LayoutCase{"DbxOtherClsidIsNotDbx", 22, 0, Put(Hex("CFAD12FEC8FD746F66E3D1119A4E00C0"), 124, Le32(4096)), false, 0},
        LayoutCase{"MnyOneMiB", 46, 0, std::string("\x00\x01\x00\x00MSISAM Database", 19) + std::string(500, 'm'), true,
                   0x100000},
        LayoutCase{"OneOneMiB", 56, 0, Hex("E4525C7B8CD8A74DAEB15378D02996D3"), true, 0x100000}),
    velta::test::ParamName{});

// Six known tags of ten is enough, four is not; the lengths are padded to 4 bytes and summed without wrapping.
INSTANTIATE_TEST_SUITE_P(
    TrueType, DocumentLayouts,
    ::testing::Values(
        LayoutCase{"SixOfTenTagsKnown", 75, 0, TtfDirectory(Tags(6, 4), 101), true, 12 + 160 + 10 * 104},
        LayoutCase{"FiveOfTenTagsKnown", 75, 0, TtfDirectory(Tags(5, 5), 100), true, 12 + 160 + 10 * 100},
        LayoutCase{"FourOfTenTagsKnownIsNotTtf", 75, 0, TtfDirectory(Tags(4, 6), 100), false, 0},
        LayoutCase{"ThirtyOneTables", 75, 0, TtfDirectory(Tags(31, 0), 8), true, 12 + 31 * 16 + 31 * 8},
        LayoutCase{"ThirtyTwoTablesIsNotTtf", 75, 0, TtfDirectory(Tags(32, 0), 8), false, 0},
        LayoutCase{"NoTablesIsNotTtf", 75, 0, TtfDirectory({}, 8), false, 0},
        // In 32 bits these lengths would wrap round to a small size.
        LayoutCase{"HugeLengthsBoundByTheLimit", 75, 0, TtfDirectory(Tags(31, 0), 0xFFFFFFFFu), true, 524288000}),
    velta::test::ParamName{});

INSTANTIATE_TEST_SUITE_P(
    Mdb, DocumentLayouts,
    ::testing::Values(
        LayoutCase{"PagesUpToAForeignType", 44, 0,
                   JetHeaderPage(kJet3) + MdbPage(1) + MdbPage(0x80) + MdbPage(5) + MdbPage(6) + MdbPage(1), true, 4 * 2048},
        LayoutCase{"TypeByte127EndsTheWalk", 44, 0, JetHeaderPage(kJet3) + MdbPage(0x7F), true, 2048},
        LayoutCase{"HeaderPageAloneIsTheFile", 44, 0, JetHeaderPage(kJet3), true, 2048},
        // Later engines step 4 KiB: the middle of a page is data, not the next page's type.
        LayoutCase{"Jet4PagesUpToAForeignType", 44, 0,
                   JetHeaderPage(kJet4) + MdbPage(1, 4096) + MdbPage(0x80, 4096) + MdbPage(5, 4096) + MdbPage(6, 4096) +
                       MdbPage(1, 4096),
                   true, 4 * 4096},
        LayoutCase{"Ace14HeaderPageAloneIsTheFile", 44, 0, JetHeaderPage(kAce14) + MdbPage(0x7F, 4096), true, 4096},
        LayoutCase{"OtherEngineNameIsNotMdb", 44, 0, std::string("\x00\x01\x00\x00Standard ACE DB\x00", 20), false, 0}),
    velta::test::ParamName{});

// Pages of zeros pass the type test; the walk stops at 100 MiB whatever follows.
TEST(DocumentLayouts, LargeDatabaseStopsAt100MiB) {
    MemoryDevice device(uint64_t{(101u << 20) / 512});
    std::memcpy(device.Sector(0), kJetHeader.data(), kJetHeader.size());
    auto analyser = MakeAnalyser(44);
    ASSERT_NE(analyser, nullptr);
    RawWindowLease lease(RawWindowLease::Mode::Wait);
    CRawFileInfo hit;
    ASSERT_TRUE(analyser->Identify(SectorBytes(device.Sector(0), 512), hit));
    analyser->DetermineLength(hit, &device);
    EXPECT_EQ(hit.size, 0x6400000u);
    uint64_t sectors = 0;
    for (const auto& [first, count] : device.reads) sectors += count;
    EXPECT_LE(sectors, (0x6400000u / kRawWindowBytes + 1) * kRawWindowBufferSectors);
}

// ---- the probe over an image of samples between random gaps -----------------------------------------------------

const std::string kProbeTypes = "pdf,rtf,htm,chm,hlp,ttf,pst,dbx,mdb,mny,one";

}  // namespace

// Laid as they are, the hits lie in the scan's last blocks and the "Raw Files" tree measures them over the image;
// with room after them, the scan's ring of recent blocks does.
class DocumentCarving : public ::testing::TestWithParam<const char*> {};

TEST_P(DocumentCarving, ProbeCarvesEverySampleAndNothingElse) {
    const bool roomAfter = std::string(GetParam()) == "MeasuredInTheScan";
    const std::string samples = velta::test::FamilySamplesDir(kDocuments);
    ASSERT_FALSE(samples.empty());
    const std::string dir = velta::test::ScratchDir("documents");
    ASSERT_EQ(velta::test::LayCarvingImage(samples, dir, "--copies 2"), 0);
    if (roomAfter) {
        ASSERT_EQ(RunShell("truncate -s +12M " + dir + "/image.img"), 0);
    }
    const std::vector<velta::test::LaidSample> originals = velta::test::ReadLaidSamples(dir + "/manifest.tsv");
    ASSERT_EQ(originals.size(), 44u);

    std::string scan;
    ASSERT_EQ(RunShell(velta::test::ProbePath() + " deepscan " + dir + "/image.img --raw-only --types " + kProbeTypes +
                       " 2>/dev/null", &scan), 0);
    EXPECT_NE(scan.find("counter\tFile Identified\t44\n"), std::string::npos) << scan;
    EXPECT_NE(scan.find("hits\t37\tHTM\t8\t"), std::string::npos) << scan;

    std::string carve;
    ASSERT_EQ(RunShell(velta::test::ProbePath() + " carve " + dir + "/image.img " + dir + "/out --types " + kProbeTypes +
                       " 2>/dev/null", &carve), 0);
    std::map<uint64_t, const velta::test::LaidSample*> byOffset;
    for (const velta::test::LaidSample& o : originals) byOffset[o.offset] = &o;
    std::map<uint64_t, std::string> carvedAt;  // start byte → carved path
    for (const velta::test::CarvedFile& c : velta::test::ParseCarvedFiles(carve)) {
        EXPECT_TRUE(byOffset.count(c.startSector * 512)) << "a hit where no sample starts: " << c.path;
        carvedAt[c.startSector * 512] = c.path;
    }
    for (const velta::test::LaidSample& o : originals) {
        const auto at = carvedAt.find(o.offset);
        ASSERT_NE(at, carvedAt.end()) << o.name << " at " << o.offset << " was not carved\n" << carve;
        const std::string carved = velta::test::ReadFileBytes(at->second);
        if (o.name.ends_with(".mdb")) {
            // The page walk runs on over the gap while its first byte looks like a page type.
            EXPECT_EQ(velta::test::Sha256Bytes(carved.substr(0, o.size)), o.sha) << o.name;
            EXPECT_EQ(carved.size() % 2048, 0u) << o.name;
        } else {
            EXPECT_EQ(velta::test::Sha256Bytes(carved), o.sha) << o.name << " at " << o.offset << ": " << carved.size();
        }
    }
    EXPECT_EQ(carvedAt.size(), originals.size());
}

INSTANTIATE_TEST_SUITE_P(Paths, DocumentCarving, ::testing::Values("MeasuredByTheTree", "MeasuredInTheScan"),
                         velta::test::ParamName{});
