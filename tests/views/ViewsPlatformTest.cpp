// The views' platform pieces: the private temporary folder, file times, and type names and icons by extension.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <QCryptographicHash>
#include <QTimeZone>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>

#include "BrowserTestSupport.h"
#include "support/TestSupport.h"
#include "views/browser/FileListModel.h"
#include "views/platform/FileTimes.h"
#include "views/platform/ShellTypeInfo.h"
#include "views/platform/TempFiles.h"
#include "platform/ProgramFolder.h"
#include <sys/wait.h>

namespace fs = std::filesystem;
using namespace velta::views;


namespace {

// Checks the platform helpers by what can be seen from outside: modes and places of files on disk,
// times converted both ways, and digests of icons drawn in list rows. The first test steers the
// program folder through an environment variable and has to undo that at its end, because the
// tests share one process. The icon tests work as a pair: the last one starts this same executable
// again, filtered to the child test, and compares the digests written there with its own.
TEST(TempFiles, ShownFilesLiveInMemoryOrInTheScratchFolderOfTheOwnFiles) {
    const std::string program = velta::test::ScratchDir("tempfiles-program");
    // The variable is set before the remembered placement is dropped, so that the next lookup
    // starts from the test's folder.
    setenv("VELTA_PROGRAM_FOLDER", program.c_str(), 1);
    velta::ForgetOwnFilesForTests();
    {
        ShownFile small;
        // A size of exactly the limit still stays in memory; the second file, one byte larger,
        // goes to disk.
        ASSERT_TRUE(small.Make(kShownInMemoryBytes, "~@!", ".doc"));
        EXPECT_TRUE(small.InMemory());
        // A file in memory has a path too, which ordinary file code can write to, and Bytes() sees
        // what was written.
        velta::test::WriteFileBytes(small.Path(), "in memory only");
        EXPECT_EQ(small.Bytes().toStdString(), "in memory only");
        // This has to be checked before the big file is made, since that one brings the folder
        // into being.
        EXPECT_FALSE(fs::exists(program + "/velta-scratch-" + std::to_string(getpid()))) << "no folder for it";

        ShownFile big;
        ASSERT_TRUE(big.Make(kShownInMemoryBytes + 1, "~@!", ".doc"));
        EXPECT_FALSE(big.InMemory());
        const std::string folder = PrivateTempFolder();
        EXPECT_EQ(folder, program + "/velta-scratch-" + std::to_string(getpid()));
        EXPECT_EQ(fs::path(big.Path()).parent_path().string(), folder);
        // rfind with position 0 tests for a prefix: it gives 0 if the name starts with the text
        // and npos otherwise.
        EXPECT_EQ(fs::path(big.Path()).filename().string().rfind("~@!", 0), 0u);
        struct stat st{};
        ASSERT_EQ(stat(big.Path().c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0600u);
        ASSERT_EQ(stat(folder.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0700u);
        const std::string path = big.Path();
        big.Remove();
        EXPECT_FALSE(fs::exists(path));
    }
    // Held until a source is known, or with no place off it: no scratch file at all.
    velta::HoldOwnFiles();
    EXPECT_FALSE(fs::exists(program + "/velta-scratch-" + std::to_string(getpid()))) << "a new hold ends the old folder";
    ShownFile held;
    // Nothing falls back to memory or to another folder: above the limit Make fails, and
    // CreateTempFile answers with an empty path.
    EXPECT_FALSE(held.Make(kShownInMemoryBytes + 1, "~@!"));
    EXPECT_TRUE(held.Make(10, "~@!")) << "memory needs no place";
    EXPECT_EQ(CreateTempFile("~@!"), "");

    // A crash's scratch folder is swept once the files are placed again; a running process's stays.
    const pid_t ended = fork();
    if (ended == 0) _exit(0);
    waitpid(ended, nullptr, 0);
    const std::string left = program + "/velta-scratch-" + std::to_string(ended);
    // Process 1 runs as long as the system does, so its folder must survive the sweep.
    const std::string running = program + "/velta-scratch-1";
    // The inner folder makes sure that a folder with content is removed as well.
    fs::create_directories(left + "/inner");
    fs::create_directories(running);
    velta::SweepScratchLeftovers(program);
    EXPECT_FALSE(fs::exists(left));
    EXPECT_TRUE(fs::exists(running));
    fs::remove_all(running);
    velta::ForgetOwnFilesForTests();
    unsetenv("VELTA_PROGRAM_FOLDER");
}

TEST(FileTimes, CalendarValuesWithoutAZone) {
    // The value counts steps of 100 ns from the start of 1601: divided by 10,000,000 it is
    // 13253932800 seconds, or 153402 days, which ends at the first of January 2021.
    const QDateTime t = FileTimeToDateTime(132539328000000000ULL);
    EXPECT_EQ(t, QDateTime(QDate(2021, 1, 1), QTime(0, 0), QTimeZone::utc()));
    EXPECT_EQ(DateTimeToFileTime(t), 132539328000000000ULL);
    EXPECT_EQ(FileTimeToDateTime(0).date(), QDate(1601, 1, 1));
    // With the top bit set the value has no date. Zero, in contrast, is a real one, although an
    // invalid date is also turned into 0.
    EXPECT_FALSE(FileTimeToDateTime(1ULL << 63).isValid());
    EXPECT_EQ(DateTimeToFileTime(QDateTime()), 0u);
    // A local time is read by its calendar fields, as stored times are.
    EXPECT_EQ(DateTimeToFileTime(QDateTime(QDate(2021, 1, 1), QTime(0, 0), Qt::LocalTime)), 132539328000000000ULL);
}

TEST(ShellTypeInfo, NamesAndIconsByExtension) {
    EXPECT_FALSE(ShellTypeName("photo.png").isEmpty());
    // "File" is the answer for an unknown or absent extension, so a different text shows that the
    // type was found.
    EXPECT_NE(ShellTypeName("photo.png"), "File");
    EXPECT_EQ(ShellTypeName("photo.png"), ShellTypeName("OTHER.PNG")) << "extension only, any case";
    EXPECT_TRUE(ShellTypeName("photo.png").front().isUpper());
    EXPECT_EQ(ShellTypeName("data.zz-no-such-type"), "File");
    EXPECT_EQ(ShellTypeName("noextension"), "File");
    EXPECT_FALSE(ShellTypeIcon("data.zz-no-such-type").isNull()) << "our own picture stands in";
    EXPECT_FALSE(ShellTypeIcon("photo.png").isNull());
    EXPECT_FALSE(ShellTypeIcon("x.zz-no-such-type", kLargeIcon).pixmap(kLargeIcon).isNull());
}

// The first three are pictures and must share one icon; the other five each stand for a kind of
// their own.
const char* const kIconNames[] = {"a.jpg", "b.JPEG", "c.png", "d.mp3", "e.avi", "f.txt", "g.zip", "h.zz-no-such-type"};

// name -> digest of the icon the file list draws in that file's row.
std::map<std::string, std::string> RowIconDigests() {
    FileTreeHandle<CFileSystemNode> root(CreateFileSystemNode());
    CFileSystemNode* part = velta::test::AddPartition(root.get(), "C");
    std::vector<CFileNode*> rows;
    for (const char* name : kIconNames) rows.push_back(velta::test::AddFile(part, name));
    // The model is given the address of the vector, so rows has to stay in place while the model
    // is used.
    FileListModel model(&rows);
    std::map<std::string, std::string> out;
    for (int i = 0; i < model.rowCount(); ++i) {
        const QIcon icon = model.data(model.index(i, 0), Qt::DecorationRole).value<QIcon>();
        // A fixed format makes the bytes comparable between processes. With four bytes a pixel the
        // lines have no padding, so the digest covers pixels alone.
        const QImage image = icon.pixmap(kSmallIcon).toImage().convertToFormat(QImage::Format_ARGB32);
        const QByteArray bytes(reinterpret_cast<const char*>(image.constBits()), image.sizeInBytes());
        out[kIconNames[i]] = QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex().toStdString();
    }
    return out;
}

// Started by the test below as a process of its own: writes the digests to VELTA_ICON_DIGESTS.
TEST(TypeIconsChildRun, WriteTheRowIcons) {
    const char* path = std::getenv("VELTA_ICON_DIGESTS");
    ASSERT_NE(path, nullptr);
    std::ofstream out(path);
    // One name and digest a line. None of the names has a space, so the parent can read them back
    // with plain >>.
    for (const auto& [name, digest] : RowIconDigests()) out << name << ' ' << digest << '\n';
}

TEST(ShellTypeInfo, ARowGetsTheSameIconInEveryRun) {
    const std::map<std::string, std::string> here = RowIconDigests();
    EXPECT_EQ(here.at("a.jpg"), here.at("b.JPEG"));
    EXPECT_EQ(here.at("a.jpg"), here.at("c.png")) << "pictures share the picture icon";
    EXPECT_NE(here.at("a.jpg"), here.at("h.zz-no-such-type")) << "a picture is no plain page";
    std::set<std::string> kinds;
    for (const auto& [name, digest] : here) kinds.insert(digest);
    // Eight names less the two pictures that repeat the first one's icon leave six.
    EXPECT_EQ(kinds.size(), 6u) << "picture, sound, film, text, archive and plain page";

    // Two more runs, the second as another desktop session with another icon theme and no user data.
    const std::string self = fs::read_symlink("/proc/self/exe").string();
    const std::string scratch = velta::test::ScratchDir("type-icons");
    // Each text is put in front of a shell command as variable assignments, which is why the
    // second ends in a space.
    const std::string sessions[] = {"", "XDG_CURRENT_DESKTOP=KDE XDG_DATA_HOME='" + scratch + "' HOME='" + scratch +
                                            "' QT_QPA_PLATFORMTHEME=kde QT_ICON_THEME=breeze "};
    for (size_t run = 0; run < std::size(sessions); ++run) {
        const std::string file = scratch + "/digests" + std::to_string(run);
        // The child's result is its exit status, and its output is thrown away. Leak detection is
        // off because a leak report at exit would change that status.
        ASSERT_EQ(velta::test::RunShell(sessions[run] + "VELTA_ICON_DIGESTS='" + file + "' QT_QPA_PLATFORM=offscreen " +
                                        "ASAN_OPTIONS=detect_leaks=0 '" + self +
                                        "' --gtest_filter=TypeIconsChildRun.WriteTheRowIcons >/dev/null 2>&1"),
                  0);
        std::ifstream in(file);
        std::map<std::string, std::string> there;
        std::string name, digest;
        while (in >> name >> digest) there[name] = digest;
        // A missing or empty file leaves the map empty, which also fails here.
        EXPECT_EQ(there, here) << "run " << run;
    }
}

}  // namespace
