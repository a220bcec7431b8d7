// Each progress dialog once under Xvfb through scripts/screenshot: the picture lands in the build folder
// ("shots"), the window has its designed size and, where the dialog colours its bar, the bar's colour shows.
#include <QImage>
#include <gtest/gtest.h>

#include <string>

#include "support/TestSupport.h"

namespace {

struct Shot {
    const char* name;
    QSize size;         // the template's size in pixels
    bool skinnedBar;    // the bar in RGB(97, 185, 228)
};

// The smallest rectangle around everything that is not the black screen.
QRect Drawn(const QImage& screen) {
    QRect box;
    for (int y = 0; y < screen.height(); y += 1) {
        const QRgb* line = reinterpret_cast<const QRgb*>(screen.constScanLine(y));
        for (int x = 0; x < screen.width(); ++x) {
            if ((line[x] & 0xFFFFFFu) != 0) box |= QRect(x, y, 1, 1);
        }
    }
    return box;
}

bool HasColour(const QImage& screen, QRgb colour) {
    for (int y = 0; y < screen.height(); ++y) {
        const QRgb* line = reinterpret_cast<const QRgb*>(screen.constScanLine(y));
        for (int x = 0; x < screen.width(); ++x) {
            if ((line[x] & 0xFFFFFFu) == (colour & 0xFFFFFFu)) return true;
        }
    }
    return false;
}

TEST(ProgressScreenshots, EachDialogShowsAtItsSizeWithItsBar) {
    ASSERT_TRUE(velta::test::ToolsInstalled({"Xvfb", "xauth", "import", "xwininfo"}));
    const Shot shots[] = {
        {"build", QSize(507, 228), true},      {"preview", QSize(507, 228), true},  {"search", QSize(537, 254), true},
        {"lostsearch", QSize(512, 210), true},
        {"recovering", QSize(519, 226), true}, {"recoverfile", QSize(377, 138), false}, {"loading", QSize(407, 203), true},
        {"saveresult", QSize(585, 304), false}, {"savefailed", QSize(585, 304), false},
    };
    const std::string folder = VELTA_SHOT_DIR;
    velta::test::RunShell("mkdir -p '" + folder + "'");
    for (const Shot& s : shots) {
        const std::string png = folder + "/" + s.name + ".png";
        std::string out;
        ASSERT_EQ(velta::test::RunShell("env ASAN_OPTIONS=detect_leaks=0 '" + velta::test::SourcePath("scripts/screenshot") +
                                            "' -o '" + png + "' -d 1 '" VELTA_DIALOG_SHOT "' " + s.name + " 2>&1",
                                        &out),
                  0)
            << s.name << ": " << out;
        QImage screen(QString::fromStdString(png));
        ASSERT_FALSE(screen.isNull()) << s.name;
        screen = screen.convertToFormat(QImage::Format_RGB32);
        EXPECT_EQ(Drawn(screen).size(), s.size) << s.name;
        if (s.skinnedBar) {
            EXPECT_TRUE(HasColour(screen, qRgb(97, 185, 228))) << s.name;
        }
        // Some files failed: the warning picture, never the success tick.
        if (std::string(s.name) == "savefailed") {
            EXPECT_TRUE(HasColour(screen, qRgb(0xF5, 0xBE, 0x00))) << s.name;
            EXPECT_FALSE(HasColour(screen, qRgb(0x28, 0xA0, 0x46))) << s.name;
        }
    }
}

}  // namespace
