// The file page's preview refusals, in their order, with the 100 MiB limit; and the viewer each file goes to.
#include <gtest/gtest.h>

#include "views/TestFileProperties.h"
#include "wizard/rules/PreviewRules.h"

using velta::test::TestFileProperties;

namespace {

// Pins two decisions about a file: the code with which a preview is refused, 0 meaning none, and
// the viewer that would show it. Both are ordered rules where the first match wins, so the tables
// contain files that meet several conditions at once.
TEST(PreviewRefusal, InOrder) {
    struct Case {
        const char* name;
        int64_t size;
        uint16_t attributes;
        uint32_t valid;
        int refusal;
    };
    const uint32_t all = kValidName | kValidSize | kValidAttributes;
    // The limit is inclusive: 100 * 1024 * 1024 = 104857600 passes and one byte more gives 271.
    // That check needs both size and attributes to be valid, whereas a size of 0 gives 268 even
    // with no valid field.
    const Case cases[] = {
        {"empty", 0, 0, all, 268},
        {"exactly 100 MiB", 104857600, 0, all, 0},
        {"one byte more", 104857601, 0, all, 271},
        {"folder", 10, kAttrDirectory, all, 269},
        {"encrypted", 10, kAttrEncrypted, all, 270},
        {"folder before encryption", 10, kAttrDirectory | kAttrEncrypted, all, 269},
        // Carved files have no valid attributes: neither folder, encryption nor size are looked at.
        {"no valid attributes", 200000000, kAttrDirectory, kValidName | kValidSize, 0},
        {"attributes but no valid size", 200000000, 0, kValidName | kValidAttributes, 0},
        {"empty without valid fields", 0, 0, 0, 268},
    };
    for (const Case& c : cases) {
        TestFileProperties p("f.bin", c.size, c.attributes);
        p.valid = c.valid;
        EXPECT_EQ(PreviewRefusal(&p), c.refusal) << c.name;
    }
    EXPECT_EQ(PreviewRefusal(nullptr), 268);
}

// The first flag outranks the second, and both outrank the name. Only the last extension counts,
// in any case, so a.docx.txt gets the plain preview.
TEST(ChoosePreviewViewer, ProbesFirstThenTheExtension) {
    EXPECT_EQ(ChoosePreviewViewer(true, true, "a.doc"), PreviewViewer::Rtf);
    EXPECT_EQ(ChoosePreviewViewer(false, true, "a.txt"), PreviewViewer::OfficeChecked);
    EXPECT_EQ(ChoosePreviewViewer(false, false, "Report.DOCX"), PreviewViewer::OfficeUnchecked);
    EXPECT_EQ(ChoosePreviewViewer(false, false, "b.xlsx"), PreviewViewer::OfficeUnchecked);
    EXPECT_EQ(ChoosePreviewViewer(false, false, "old.Doc"), PreviewViewer::InvalidOffice);
    EXPECT_EQ(ChoosePreviewViewer(false, false, "old.XLS"), PreviewViewer::InvalidOffice);
    EXPECT_EQ(ChoosePreviewViewer(false, false, "doc"), PreviewViewer::Preview);
    EXPECT_EQ(ChoosePreviewViewer(false, false, "a.docx.txt"), PreviewViewer::Preview);
}

}  // namespace
