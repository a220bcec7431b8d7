// The shared UI helper functions: size, time and file-system texts, root paths, NTFS mounts and painting.
#include <QPainter>
#include <cstring>
#include <gtest/gtest.h>
#include <thread>

#include "app/UiHelpers.h"
#include "platform/ui/Resources.h"

using velta::ui::RGB;

// Checks the shared helpers against fixed inputs. The text and path helpers run over tables or
// single values whose exact output is spelled out, including values right at a limit. The NTFS
// checks use a mount table written in the test and a lambda as boot-sector reader, so few of them
// depend on the mounts of the running system. The painting helpers draw into a small QImage, and
// single pixels are then read back where one source image stops and another begins.
TEST(FormatByteSize, ThresholdsAndTwoDecimals) {
    struct Case {
        int64_t bytes;
        const char* text;
    };
    // A unit changes only above its limit: 1048576 bytes is still 1024.00 KB, and one byte more
    // gives 1.00 MB. Small values stay in KB, so 512 bytes is 0.50 KB, and 3 << 40 stays in GB.
    // For -1 the quotient is about -0.001, which rounds to zero but keeps its sign.
    const Case cases[] = {
        {-1, "-0.00 KB"},
        {0, "0.00 KB"},
        {512, "0.50 KB"},
        {1048576, "1024.00 KB"},
        {1048577, "1.00 MB"},
        {1073741824, "1024.00 MB"},
        {1073741825, "1.00 GB"},
        {int64_t{5} << 30, "5.00 GB"},
        {int64_t{3} << 40, "3072.00 GB"},
    };
    for (const Case& c : cases) EXPECT_EQ(FormatByteSize(c.bytes), c.text) << c.bytes;
    // A sector counts as 512 bytes: 2048 of them make 1048576 bytes, still KB, and 2097153 make
    // 1073742336, just over the GB limit.
    EXPECT_EQ(FormatSectorSize(2048), "1024.00 KB");
    EXPECT_EQ(FormatSectorSize(2097152 + 1), "1.00 GB");
}

TEST(FormatFileTime, ShownAsStoredWithoutLeadingZeros) {
    // 2009-03-02 04:05:06 as a FILETIME: seconds from 1601 to 1970 plus the Unix time, in 100-ns ticks.
    const uint64_t unix = 1235966706;
    // The extra 1234567 ticks are about 0.12 s and must vanish from the text, which stops at whole
    // seconds.
    const uint64_t ft = (unix + 11644473600ull) * 10000000ull + 1234567;
    EXPECT_EQ(FormatFileTime(ft), "2009-3-2 4:5:6");
    EXPECT_EQ(FormatFileTime(0), "1601-1-1 0:0:0");
    EXPECT_EQ(FormatFileTime((11644473600ull + 951782400ull) * 10000000ull), "2000-2-29 0:0:0");
    // The top bit is the limit: the largest value without it still formats, and the next one gives
    // an empty text.
    EXPECT_EQ(FormatFileTime(0x7FFFFFFFFFFFFFFFull), "30828-9-14 2:48:5");
    EXPECT_EQ(FormatFileTime(0x8000000000000000ull), "");
}

TEST(GetFileSystemName, CodesZeroToEight) {
    const char* names[] = {"FAT12", "FAT16", "FAT32", "NTFS", "EXT2", "EXT3", "RAW", "Unknown", "EXFAT"};
    // The code is the index into this list, so the order of the names matters.
    for (int i = 0; i < 9; ++i) EXPECT_EQ(GetFileSystemName(i), names[i]);
    EXPECT_EQ(GetFileSystemName(9), "");
    EXPECT_EQ(GetFileSystemName(-1), "");
}

TEST(GetRootPath, DriveShareAndOtherPaths) {
    struct Case {
        const char* path;
        bool ok;
        const char* root;
    };
    // Drive and share roots end in a backslash, and the drive letter keeps its case. A path of
    // neither form succeeds with an empty root, while a lone "C" fails and leaves the output
    // alone; the preset "untouched" tells these two results apart.
    const Case cases[] = {
        {"C:", true, "C:\\"},
        {"d:\\data\\x", true, "d:\\"},
        {"\\\\srv\\share", true, "\\\\srv\\share\\"},
        {"\\\\srv\\share\\dir\\file", true, "\\\\srv\\share\\"},
        {"folder", true, ""},
        {"/home/user", true, ""},
        {"C", false, "untouched"},
    };
    for (const Case& c : cases) {
        std::string out = "untouched";
        EXPECT_EQ(GetRootPath(c.path, out), c.ok) << c.path;
        EXPECT_EQ(out, c.root) << c.path;
    }
    std::string out = "untouched";
    EXPECT_FALSE(GetRootPath(std::string(261, 'a').c_str(), out));
    EXPECT_TRUE(GetRootPath(std::string(260, 'a').c_str(), out));
    EXPECT_FALSE(GetRootPath(nullptr, out));
}

TEST(IsNtfsVolume, ByTheMountThatHoldsThePath) {
    const std::string mountinfo =
        "22 1 8:1 / / rw,relatime - ext4 /dev/sda1 rw\n"
        "30 22 8:17 / /mnt/win rw - ntfs3 /dev/sdb1 rw,iocharset=utf8\n"
        "31 22 8:18 / /mnt/fuse rw - fuseblk /dev/sdb2 rw,user_id=0\n"
        "32 22 8:19 / /mnt/stick rw - fuseblk /dev/sdb3 rw,user_id=0\n"
        "33 30 8:20 / /mnt/win/inner rw - vfat /dev/sdb4 rw\n"
        "34 22 0:40 / /mnt/low rw - fuse.lowntfs-3g /dev/sdb5 rw\n"
        "35 22 8:21 / /mnt/old rw - ntfs /dev/sdb6 ro\n";
    const auto table = velta::ParseMountInfo(mountinfo);
    // Only /dev/sdb2 holds an NTFS boot sector; /dev/sdb3 is an exFAT volume through FUSE.
    const BootSectorReader read = [](const std::string& device, uint8_t* sector) {
        // Zeroing first keeps bytes of an earlier read out of the sector; only the eight at offset
        // 3, the OEM name of a boot sector, are then set.
        std::memset(sector, 0, 512);
        if (device == "/dev/sdb2") std::memcpy(sector + 3, "NTFS    ", 8);
        else if (device == "/dev/sdb3") std::memcpy(sector + 3, "EXFAT   ", 8);
        else return false;
        return true;
    };
    struct Case {
        const char* path;
        bool ntfs;
    };
    // The deepest mount decides, matched on whole path components: /mnt/win/inner/y falls to vfat
    // although /mnt/win is ntfs3, and /mnt/winter belongs to "/". The types ntfs3, ntfs and
    // fuse.lowntfs-3g must be enough by themselves, because the reader fails for their devices;
    // fuseblk does not tell the format, so there the boot sector settles it.
    const Case cases[] = {
        {"/home/user", false}, {"/mnt/win", true},        {"/mnt/win/docs/a.txt", true}, {"/mnt/fuse/x", true},
        {"/mnt/stick/x", false}, {"/mnt/win/inner/y", false}, {"/mnt/winter", false},      {"/mnt/low", true},
        {"/mnt/old/z", true},
    };
    for (const Case& c : cases) EXPECT_EQ(IsNtfsVolumeIn(table, c.path, read), c.ntfs) << c.path;
    EXPECT_FALSE(IsNtfsVolumeIn({}, "/mnt/win", read));
    EXPECT_FALSE(IsNtfsVolume(nullptr));
    EXPECT_FALSE(GetMountRoot("/").empty());
    // Holds only where /proc is a mount of its own, as on an ordinary Linux system.
    EXPECT_EQ(GetMountRoot("/proc/self"), "/proc");
}

TEST(PaintSkinBackground, StretchesTheSkinAndCentresTheTitle) {
    QImage bg(10, 10, QImage::Format_RGB32);
    bg.fill(QColor(1, 2, 3));
    QImage title(206, 20, QImage::Format_RGB32);
    title.fill(QColor(250, 190, 40));
    QImage target(445, 250, QImage::Format_RGB32);
    target.fill(QColor(254, 254, 254));
    {
        QPainter p(&target);
        PaintSkinBackground(p, target.rect(), bg, title);
    }
    // (445 - 206) / 2 is 119 in integers, so the title covers x 119 to 324 and starts at y 4.
    // Column 118 and row 3 must still show the background, and the corner (444, 249) shows that
    // the 10 by 10 skin was stretched over the whole target.
    EXPECT_EQ(target.pixelColor((445 - 206) / 2, 4), QColor(250, 190, 40));
    EXPECT_EQ(target.pixelColor((445 - 206) / 2 - 1, 4), QColor(1, 2, 3));
    EXPECT_EQ(target.pixelColor(444, 249), QColor(1, 2, 3));
    EXPECT_EQ(target.pixelColor(200, 3), QColor(1, 2, 3));

    // Without a background nothing is painted, even with a title.
    QImage untouched(100, 50, QImage::Format_RGB32);
    untouched.fill(QColor(254, 254, 254));
    {
        QPainter p(&untouched);
        PaintSkinBackground(p, untouched.rect(), QImage(), title);
    }
    EXPECT_EQ(untouched.pixelColor(50, 10), QColor(254, 254, 254));
}

TEST(PaintSkinBackground, WithTheShippedSkinShowsItsBandAndBody) {
    velta::ui::SetSkinFolderForTests(std::string(VELTA_PROGRAM_DIR) + "/info");
    // The target is not filled first, so its pixels are undefined until the skin covers them.
    QImage target(445, 250, QImage::Format_RGB32);
    {
        QPainter p(&target);
        PaintSkinBackground(p, target.rect(), velta::ui::LoadSkinImage("mainbg2.png"), velta::ui::LoadSkinImage("titlebk2.png"));
    }
    velta::ui::SetSkinFolderForTests("");
    EXPECT_EQ(target.pixelColor(5, 15), QColor(0x34, 0x65, 0x9C));
    EXPECT_EQ(target.pixelColor(200, 150), QColor(0xEC, 0xF2, 0xF8));
    EXPECT_EQ(target.pixelColor((445 - 206) / 2 + 1, 5), QColor(0xFA, 0xBE, 0x28));
}

TEST(Blitters, MagentaKeyAndBackgroundKey) {
    QImage src(4, 1, QImage::Format_RGB32);
    src.setPixelColor(0, 0, QColor(255, 0, 255));
    src.setPixelColor(1, 0, QColor(10, 20, 30));
    src.setPixelColor(2, 0, QColor(255, 0, 255));
    src.setPixelColor(3, 0, QColor(40, 50, 60));
    QImage dst(6, 2, QImage::Format_RGB32);
    dst.fill(QColor(200, 200, 200));
    {
        QPainter p(&dst);
        DrawMaskedBitmap(p, src, 1, 1);
    }
    // The bitmap lands at (1, 1), so source column x is read back at x + 1; the magenta columns 0
    // and 2 leave the grey fill showing.
    EXPECT_EQ(dst.pixelColor(1, 1), QColor(200, 200, 200));
    EXPECT_EQ(dst.pixelColor(2, 1), QColor(10, 20, 30));
    EXPECT_EQ(dst.pixelColor(3, 1), QColor(200, 200, 200));
    EXPECT_EQ(dst.pixelColor(4, 1), QColor(40, 50, 60));

    dst.fill(QColor(200, 200, 200));
    {
        QPainter p(&dst);
        // The key colour is the one at (1, 0); only 3 of the 4 pixels are drawn.
        DrawTransparentBitmap(p, src, 0, 0, 3, 1, 1, 0, QColor(7, 7, 7));
    }
    // Magenta has no special meaning here and is copied, while the key colour (10, 20, 30) comes
    // out as (7, 7, 7).
    EXPECT_EQ(dst.pixelColor(0, 0), QColor(255, 0, 255));
    EXPECT_EQ(dst.pixelColor(1, 0), QColor(7, 7, 7));
    EXPECT_EQ(dst.pixelColor(3, 0), QColor(200, 200, 200));
    {
        QPainter p(&dst);
        // A key point outside the bitmap keys nothing: every pixel is drawn as it is.
        DrawTransparentBitmap(p, src, 0, 1, 4, 1, 9, 9, QColor(7, 7, 7));
    }
    EXPECT_EQ(dst.pixelColor(1, 1), QColor(10, 20, 30));
    EXPECT_EQ(dst.pixelColor(2, 1), QColor(255, 0, 255));

    QImage grad(4, 101, QImage::Format_RGB32);
    {
        QPainter p(&grad);
        FillVerticalGradient(RGB(0, 0, 255), RGB(255, 0, 0), grad.rect(), p);
    }
    EXPECT_GT(grad.pixelColor(0, 0).red(), 250);
    EXPECT_GT(grad.pixelColor(0, 100).blue(), 250);
}

TEST(PumpMessagesHelper, FromAWorkerThreadReturnsZero) {
    // Starting at -1 makes the final 0 prove that the call returned a value; join orders the
    // worker's write before the read below.
    int result = -1;
    std::thread worker([&] { result = PumpMessages(); });
    worker.join();
    EXPECT_EQ(result, 0);
}
