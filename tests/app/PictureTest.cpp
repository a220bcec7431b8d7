// The animated picture against GIFs made by ImageMagick: frame counts, delays and disposal as identify reports
// them, the frame loop on the canvas, truncated files.
#include <QApplication>
#include <QTest>
#include <gtest/gtest.h>
#include <sstream>

#include "app/controls/CPictureEx.h"
#include "tests/support/TestSupport.h"

using namespace velta::test;

namespace {

// Makes small GIFs with ImageMagick and checks that CPictureEx loads and plays them as identify
// describes them. SetUp writes the files into s_dir before each case, Path names one of them, and
// Q puts a path in single quotes for the shell, so the path must hold no quote itself. Identify
// gives the expected frame data. The cases compare it with the loaded frames, step the animation
// by hand and by its timer, and feed cut or altered bytes through LoadFromMemory.
std::string Q(const std::string& path) { return "'" + path + "'"; }

// The GIFs every case reads, made in the case's own folder (cases run as parallel processes).
class Picture : public ::testing::Test {
protected:
    // The commands are joined by &&, so the first one that fails gives a non-zero status. A fatal
    // failure here makes gtest skip the case's body, and no case runs on half-made fixtures.
    void SetUp() override {
        ASSERT_TRUE(ToolsInstalled({"convert", "identify", "head"}));
        s_dir = ScratchDir("gif-fixtures");
        const std::string d = Q(s_dir);
        ASSERT_EQ(RunShell("cd " + d + " && convert -size 10x10 xc:red one.gif && convert -size 10x10 xc:red a.png"
                           " && convert -size 10x10 xc:lime b.png && convert -size 4x4 xc:blue c.png"
                           // a full red frame, a full green one given back (Previous), a small blue one at (3, 3)
                           " && convert -delay 0 -dispose None a.png -delay 4 -dispose Previous b.png"
                           " -delay 5 -dispose None \\( c.png -repage 10x10+3+3 \\) anim.gif"
                           " && head -c 40 anim.gif > cut.gif"),
                  0);
    }
    std::string Path(const char* name) const { return s_dir + "/" + name; }
    std::string s_dir;
};

// Delay is in hundredths of a second and disposal is the GIF's own number, so both compare
// directly with GifFrameInfo.
struct IdentifiedFrame {
    int delay, disposal, x, y, w, h;
};

// identify prints one line per frame. The loop ends at the first line that does not parse, so
// callers check the number of frames before they index the result.
std::vector<IdentifiedFrame> Identify(const std::string& path) {
    std::string out;
    EXPECT_EQ(RunShell("identify -format '%T %D %X %Y %w %h\\n' " + Q(path), &out), 0);
    std::vector<IdentifiedFrame> frames;
    std::istringstream in(out);
    std::string dispose, x, y;
    IdentifiedFrame f{};
    while (in >> f.delay >> dispose >> x >> y >> f.w >> f.h) {
        // identify names the disposal in words, the GIF stores a number. Other words, such as
        // Undefined, become 0.
        f.disposal = dispose == "None" ? 1 : dispose == "Background" ? 2 : dispose == "Previous" ? 3 : 0;
        f.x = std::stoi(x);
        f.y = std::stoi(y);
        frames.push_back(f);
    }
    return frames;
}

TEST_F(Picture, OneFrameIsAStillPicture) {
    CPictureEx picture;
    ASSERT_EQ(picture.LoadFromFile(Path("one.gif")), 1);
    EXPECT_TRUE(picture.IsGif());
    EXPECT_EQ(picture.FrameCount(), 0) << "a single picture, not frames";
    EXPECT_EQ(picture.size(), QSize(10, 10)) << "the control takes the picture's size";
    // 1 stands for a still picture. The result is 0 when frames animate, and also when nothing is
    // loaded, so IsAnimating is needed to tell those two apart.
    EXPECT_EQ(picture.StartDrawing(), 1);
    EXPECT_FALSE(picture.IsAnimating());
    EXPECT_EQ(picture.Canvas().pixelColor(5, 5), QColor(255, 0, 0));
}

TEST_F(Picture, FramesDelaysAndDisposalMatchIdentify) {
    const std::vector<IdentifiedFrame> expected = Identify(Path("anim.gif"));
    ASSERT_EQ(expected.size(), 3u);
    CPictureEx picture;
    ASSERT_EQ(picture.LoadFromFile(Path("anim.gif")), 1);
    ASSERT_EQ(picture.FrameCount(), 3);
    for (int i = 0; i < 3; ++i) {
        // The stored delay is the file's own value: 0 and 4 stay as they are here, although
        // playing turns both into 100 ms.
        const GifFrameInfo& f = picture.FrameAt(i).info;
        const IdentifiedFrame& e = expected[static_cast<size_t>(i)];
        EXPECT_EQ(f.delay, e.delay) << i;
        EXPECT_EQ(f.disposal, e.disposal) << i;
        EXPECT_EQ(QRect(f.left, f.top, f.width, f.height), QRect(e.x, e.y, e.w, e.h)) << i;
        // A frame's picture covers just its own rectangle: the third is 4 x 4, not the 10 x 10 of
        // the canvas.
        EXPECT_EQ(picture.FrameAt(i).picture.size(), QSize(e.w, e.h)) << i;
    }
    EXPECT_EQ(expected[1].disposal, 3) << "the fixture gives the middle frame back";
}

TEST_F(Picture, TheFrameLoopShowsEachFrameForItsDelayAndRestoresWhatADisposalThreeFrameCovered) {
    CPictureEx picture;
    ASSERT_EQ(picture.LoadFromFile(Path("anim.gif")), 1);
    EXPECT_EQ(picture.StartDrawing(), 0) << "two or more frames animate";
    ASSERT_TRUE(picture.IsAnimating());
    // Taken once by reference, so the later checks see what each timer step draws into the same
    // image.
    const QImage& canvas = picture.Canvas();
    EXPECT_EQ(picture.CurrentDelayMs(), 100) << "delay 0";
    EXPECT_EQ(canvas.pixelColor(0, 0), QColor(255, 0, 0));
    picture.OnAnimationTimer();
    EXPECT_EQ(picture.CurrentFrame(), 1);
    EXPECT_EQ(picture.CurrentDelayMs(), 100) << "delay 4";
    EXPECT_EQ(canvas.pixelColor(0, 0), QColor(0, 255, 0));
    picture.OnAnimationTimer();
    EXPECT_EQ(picture.CurrentDelayMs(), 50) << "delay 5";
    EXPECT_EQ(canvas.pixelColor(0, 0), QColor(255, 0, 0)) << "the green frame was given back";
    // The blue frame covers 3 to 6 in both directions, so (4, 4) is inside it and (0, 0) shows
    // what lies beneath.
    EXPECT_EQ(canvas.pixelColor(4, 4), QColor(0, 0, 255));
    picture.OnAnimationTimer();
    EXPECT_EQ(picture.CurrentFrame(), 0) << "after the last frame the first again";
    // The blue frame's disposal leaves it in place; it goes because the first frame is full size
    // and paints over it.
    EXPECT_EQ(canvas.pixelColor(4, 4), QColor(255, 0, 0));

    // The timer runs the same steps on its own.
    EXPECT_TRUE(QTest::qWaitFor([&] { return picture.CurrentFrame() == 1; }, 2000));
    // This frame stands for just 50 ms. If the wait misses it, it comes round again after 100 +
    // 100 + 50 = 250 ms, well within the limit.
    EXPECT_TRUE(QTest::qWaitFor([&] { return picture.CurrentFrame() == 2; }, 2000));
    picture.StopAnimation();
    EXPECT_FALSE(picture.IsAnimating());
    const int stopped = picture.CurrentFrame();
    QTest::qWait(250);
    EXPECT_EQ(picture.CurrentFrame(), stopped);
}

TEST_F(Picture, TakenOutOfItsWindowTheAnimationEnds) {
    QWidget window;
    auto* picture = new CPictureEx(&window);
    ASSERT_EQ(picture->LoadFromFile(Path("anim.gif")), 1);
    picture->StartDrawing();
    EXPECT_TRUE(picture->IsAnimating());
    // Without a parent the window no longer deletes the picture, so the test has to.
    picture->setParent(nullptr);
    EXPECT_FALSE(picture->IsAnimating());
    delete picture;
}

// Delays under 5 hundredths, negative ones included, play as 100 ms. From 5 on the value is
// multiplied by ten, so 5 is faster than 4.
TEST_F(Picture, DelayRule) {
    const std::pair<int, int> cases[] = {{-1, 100}, {0, 100}, {4, 100}, {5, 50}, {10, 100}, {250, 2500}};
    for (const auto& [hundredths, ms] : cases) EXPECT_EQ(CPictureEx::DelayMs(hundredths), ms) << hundredths;
}

TEST_F(Picture, TruncatedFilesLoadAsFarAsTheyGo) {
    CPictureEx picture;
    EXPECT_EQ(picture.LoadFromFile(Path("cut.gif")), 0);
    EXPECT_EQ(picture.StartDrawing(), 0);
    const std::string whole = ReadFileBytes(Path("anim.gif"));
    const auto* bytes = reinterpret_cast<const uint8_t*>(whole.data());
    // Where each frame ends, by the walker over the whole file.
    GifBlockWalker walker(bytes, whole.size());
    std::vector<size_t> ends;
    std::vector<uint8_t> gif;
    GifFrameInfo info;
    // The first block follows the 6-byte signature, the 7-byte screen descriptor and the global
    // colour table.
    size_t offset = 13 + walker.GlobalTableSize();
    while (walker.ExtractFrame(gif, info)) {
        // ExtractFrame returns a GIF that stands alone: the same head, the frame's blocks and a
        // trailer byte. Without head and trailer, what remains is the frame's length in the
        // source. With a 6-byte table the head is 19, so a 60-byte result means 60 - 19 - 1 = 40
        // bytes.
        offset += gif.size() - (13 + walker.GlobalTableSize()) - 1;
        ends.push_back(offset);
    }
    ASSERT_EQ(ends.size(), 3u);
    // Every prefix: no read past its end (the sanitizers watch), and the frames that are whole are kept.
    for (size_t n = 0; n < whole.size(); ++n) {
        // A copy of exactly n bytes puts the end of the heap block at the cut. In the whole file a
        // read too far would still hit valid memory and go unnoticed.
        const std::vector<uint8_t> prefix(bytes, bytes + n);
        const int loaded = picture.LoadFromMemory(prefix.data(), prefix.size());
        const int complete = static_cast<int>(std::count_if(ends.begin(), ends.end(), [n](size_t e) { return e <= n; }));
        EXPECT_EQ(loaded, complete > 0 ? 1 : 0) << n;
        // One complete frame counts as a still picture with a FrameCount of 0, so the count is
        // compared from two on.
        if (complete >= 2) {
            EXPECT_EQ(picture.FrameCount(), complete) << n;
        }
    }
}

TEST_F(Picture, BitmapsAndRefusedInput) {
    CPictureEx picture;
    ASSERT_EQ(picture.LoadFromFile(SourcePath("res/info/infoupgrade.bmp")), 1);
    EXPECT_FALSE(picture.IsGif());
    EXPECT_EQ(picture.PictureSize(), QSize(75, 75));
    EXPECT_EQ(picture.StartDrawing(), 1);
    EXPECT_EQ(picture.LoadFromFile(Path("missing.gif")), 0);
    const std::string junk = "not a picture";
    EXPECT_EQ(picture.LoadFromMemory(reinterpret_cast<const uint8_t*>(junk.data()), junk.size()), 0);
    // A logical screen of 60000 x 60000 would want a 14 GB canvas.
    std::string huge = ReadFileBytes(Path("one.gif"));
    // Bytes 6 and 7 hold the screen width, 8 and 9 the height, low byte first: 0x60, 0xEA is
    // 0xEA60 = 60000.
    huge[6] = huge[8] = static_cast<char>(0x60);
    huge[7] = huge[9] = static_cast<char>(0xEA);
    EXPECT_EQ(picture.LoadFromMemory(reinterpret_cast<const uint8_t*>(huge.data()), huge.size()), 0);
    // The bitmap loaded at the start gave 1 here; after the refused loads it is no longer there to
    // draw.
    EXPECT_EQ(picture.StartDrawing(), 0);
}

}  // namespace
