// The target-folder checks: the table of path texts and file-system answers, the probe file (never left behind,
// never written into a name that exists), a read-only folder as an ordinary user, and each code's message.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "res/StringTable.h"
#include "support/TestSupport.h"
#include "wizard/rules/SavePathCheck.h"

namespace fs = std::filesystem;

namespace {

using velta::test::ReadFileBytes;
using velta::test::ScratchDir;
using velta::test::WriteFileBytes;

// ValidateSavePath is run on real scratch folders, while a reader passed as its second argument
// supplies what the file system under the folder answers, so error numbers, read-only mounts and
// disc formats can be posed without such hardware. Fine is the neutral reader: it sets no error
// and offers 1 TiB free, which leaves the verdict to the path text, the folder and the probe file.
// Calls without a reader ask the real system. Listing looks into the folder afterwards to show
// what the probe left, and the last test maps the resulting codes to string resources.
TargetFileSystem Fine(const std::string&) {
    TargetFileSystem t;
    t.availableBytes = 1ull << 40;
    return t;
}

// Entries are kept as bare names in a sorted set, so a comparison does not depend on directory
// order. Symbolic links are listed by their own name even when they point nowhere.
std::set<std::string> Listing(const std::string& dir) {
    std::set<std::string> names;
    for (const fs::directory_entry& e : fs::directory_iterator(dir)) names.insert(e.path().filename().string());
    return names;
}

TEST(SavePathCheck, ThePathTextIsCheckedBeforeTheFolder) {
    const std::string dir = ScratchDir("SavePathText");
    // An existing file that is not a folder: both the file itself and a path below it must give
    // the same code as a missing folder.
    WriteFileBytes(dir + "/file", "x");
    // The length limit counts the leading slash: "/" plus 245 letters is 246 characters and too
    // long, while "/" plus 244 passes the text checks and fails only because the folder is
    // missing. "/a/./b" does not exist either, yet gives kSavePathInvalid, which shows that the
    // text is judged first.
    const struct {
        std::string path;
        int code;
    } rows[] = {
        {"", kSavePathEmpty},
        {"/" + std::string(245, 'a'), kSavePathTooLong},
        {"/" + std::string(244, 'a'), kSavePathNoDrive},  // 245 characters is allowed, and missing
        {"rel/dir", kSavePathInvalidName},
        {"~/out", kSavePathInvalidName},
        {"/a/./b", kSavePathInvalid},
        {"/a/../b", kSavePathInvalid},
        {dir + "/..", kSavePathInvalid},
        {dir + "/.", kSavePathInvalid},
        {"/a/..b", kSavePathNoDrive},  // a name that starts with dots is a name
        {dir + "/a\tb", kSavePathInvalidSymbol},
        {dir + "/a\x7f", kSavePathInvalidSymbol},
        {"/no/such", kSavePathNoDrive},
        {dir + "/file", kSavePathNoDrive},
        {dir + "/file/below", kSavePathNoDrive},
        {dir, kSavePathOk},
        {dir + "/", kSavePathOk},
    };
    for (const auto& row : rows) EXPECT_EQ(ValidateSavePath(row.path, Fine), row.code) << row.path;
}

TEST(SavePathCheck, TheFileSystemsAnswerDecides) {
    const std::string dir = ScratchDir("SavePathFileSystem");
    // ENOMEDIUM splits on the removable flag: with it the code is kSavePathNoDisk, without it
    // kSavePathNotReady. EACCES from the reader does not end the check, so that row still reaches
    // kSavePathOk. The iso9660 and udf rows leave readOnly false, so the mount type alone must
    // refuse them.
    const struct {
        const char* name;
        int error;
        bool removable;
        bool readOnly;
        const char* type;
        int code;
    } rows[] = {
        {"no medium in a card reader", ENOMEDIUM, true, false, "", kSavePathNoDisk},
        {"no medium on a fixed disk", ENOMEDIUM, false, false, "", kSavePathNotReady},
        {"an input/output error", EIO, false, false, "", kSavePathNotReady},
        {"another error is ignored", EACCES, false, false, "", kSavePathOk},
        {"a read-only mount", 0, false, true, "ext4", kSavePathNotWritable},
        {"a CD", 0, false, false, "iso9660", kSavePathNotWritable},
        {"a DVD", 0, true, false, "udf", kSavePathNotWritable},
        {"a writable disk", 0, false, false, "ext4", kSavePathOk},
    };
    for (const auto& row : rows) {
        const TargetFileSystemReader read = [&row](const std::string&) {
            TargetFileSystem t;
            t.error = row.error;
            t.removable = row.removable;
            t.readOnly = row.readOnly;
            t.mountType = row.type;
            return t;
        };
        EXPECT_EQ(ValidateSavePath(dir, read), row.code) << row.name;
    }
    // All rows share this folder, so a probe file left by any one of them would show here.
    EXPECT_TRUE(Listing(dir).empty()) << "no probe file was left behind";
}

TEST(SavePathCheck, TheProbeNeverTouchesAFileOfTheUsersAndLeavesNothing) {
    const std::string dir = ScratchDir("SavePathProbe");
    const std::string mine = dir + "/" + kWritabilityProbeName;
    WriteFileBytes(mine, "the user's own file");
    // Mode 0444 does not stop root from writing, so the test cannot rely on it when run as root.
    // It therefore compares content, inode and modification time as well.
    ASSERT_EQ(::chmod(mine.c_str(), 0444), 0);
    struct stat before {};
    ASSERT_EQ(::stat(mine.c_str(), &before), 0);
    // A dangling link under the next name: O_EXCL refuses it too, so nothing is created where it points.
    ASSERT_EQ(::symlink((dir + "/pointed-at").c_str(), (dir + "/!t_1_e_s_2_3_t.1.tst").c_str()), 0);

    EXPECT_EQ(ValidateSavePath(dir, Fine), kSavePathOk);
    // Both calls find the first two probe names taken and must move on to a further name to
    // succeed.
    EXPECT_EQ(ValidateSavePath(dir), kSavePathOk) << "the real file system of the build folder";
    EXPECT_EQ(ReadFileBytes(mine), "the user's own file");
    struct stat after {};
    ASSERT_EQ(::stat(mine.c_str(), &after), 0);
    // A changed inode would reveal a file deleted and created again, and a changed time one
    // rewritten in place with the same bytes; the content check alone would miss both.
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
    EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
    // The exact set also proves that "pointed-at" was not created through the link.
    EXPECT_EQ(Listing(dir), (std::set<std::string>{kWritabilityProbeName, "!t_1_e_s_2_3_t.1.tst"}));
}

TEST(SavePathCheck, AFolderTheProgramCannotCreateFilesInIsNotWritable) {
    // Even root cannot create files in /proc, so this result does not depend on who runs the
    // tests.
    EXPECT_EQ(ValidateSavePath("/proc"), kSavePathNotWritable);
    EXPECT_FALSE(ProbeFolderWritable("/proc"));
    EXPECT_FALSE(ProbeFolderWritable("/no/such/folder"));
}

// As an ordinary user (a child that drops root when the tests run as root): a folder of mode 0555 is refused by
// the probe, one of mode 0777 next to it is accepted.
TEST(SavePathCheck, AReadOnlyFolderIsRefusedForAnOrdinaryUser) {
    char pattern[] = "/tmp/velta-savepath-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    const std::string top = pattern;
    // mkdtemp creates the folder with mode 0700, which would keep the unprivileged child from
    // reaching the two folders inside.
    ASSERT_EQ(::chmod(top.c_str(), 0755), 0);
    const std::string readOnly = top + "/ro", writable = top + "/rw";
    ASSERT_EQ(::mkdir(readOnly.c_str(), 0555), 0);
    ASSERT_EQ(::mkdir(writable.c_str(), 0777), 0);
    // mkdir masks its mode with the umask, so 0777 could become 0755 and shut the child out. chmod
    // sets the exact bits.
    ASSERT_EQ(::chmod(readOnly.c_str(), 0555), 0);
    ASSERT_EQ(::chmod(writable.c_str(), 0777), 0);
    auto codeAsUser = [](const std::string& path) {
        // Dropping root cannot be undone, so it happens in a child, and the code comes back as its
        // exit status.
        const pid_t child = ::fork();
        if (child == 0) {
            // Groups go first and the user ID last, because after setresuid the process may no
            // longer change its groups. Status 99 marks a failed drop and matches neither expected
            // code.
            if (::geteuid() == 0 && (::setgroups(0, nullptr) != 0 || ::setresgid(65534, 65534, 65534) != 0 ||
                                     ::setresuid(65534, 65534, 65534) != 0)) {
                ::_exit(99);
            }
            ::_exit(ValidateSavePath(path));
        }
        int status = 0;
        ::waitpid(child, &status, 0);
        // A child ended by a signal gives -1, which also matches neither expectation.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    };
    EXPECT_EQ(codeAsUser(readOnly), kSavePathNotWritable);
    EXPECT_EQ(codeAsUser(writable), kSavePathOk);
    EXPECT_TRUE(Listing(readOnly).empty());
    EXPECT_TRUE(Listing(writable).empty());
    fs::remove_all(top);
}

// A read-only bind of a writable folder: only the mount says so (root only; skipped where mounts are refused).
TEST(SavePathCheck, AReadOnlyBindMountIsNotWritable) {
    if (::geteuid() != 0) GTEST_SKIP() << "bind mounts need root";
    const std::string dir = ScratchDir("SavePathBind");
    const std::string source = dir + "/source", bind = dir + "/bind";
    fs::create_directories(source);
    fs::create_directories(bind);
    if (velta::test::RunShell("mount --bind '" + source + "' '" + bind + "' 2>/dev/null && mount -o remount,ro,bind '" +
                              bind + "' 2>/dev/null") != 0) {
        // The bind may have succeeded with only the remount failing, so it is undone before
        // skipping.
        velta::test::RunShell("umount '" + bind + "' 2>/dev/null");
        GTEST_SKIP() << "this machine refuses bind mounts";
    }
    // The code is taken while the bind is mounted but judged after the unmount, so a failed
    // expectation leaves no mount behind.
    const int code = ValidateSavePath(bind);
    velta::test::RunShell("umount '" + bind + "'");
    EXPECT_EQ(code, kSavePathNotWritable);
    EXPECT_EQ(ValidateSavePath(source), kSavePathOk);
}

TEST(SavePathCheck, EachCodeShowsItsMessage) {
    // Codes 1 to 12 map to code + 147, so 7 gives 154. Code 13 and values outside the table's
    // range, such as 144 and -1, share 160. Codes 4 and 8 show the same text under separate IDs.
    const struct {
        int code;
        int id;
        const char* text;
    } rows[] = {
        {1, 148, "No disk in the drive!"},
        {2, 149, "The specific drive does not exist!"},
        {3, 150, "The drive is not formatted!"},
        {4, 151, "Invalid path name!"},
        {5, 152, "The drive is a RAM disk!"},
        {6, 153, "The drive is not ready!"},
        {7, 154, "The drive is not writable!"},
        {8, 155, "Invalid path name!"},
        {9, 156, "Invalid parameter!"},
        {10, 157, "Invalid symbol!"},
        {11, 158, "Path too long!"},
        {12, 159, "Please select a folder to save the selected found files!"},
        {13, 160, "Unknown error!"},
        {144, 160, "Unknown error!"},
        {-1, 160, "Unknown error!"},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(SavePathErrorStringId(row.code), row.id) << row.code;
        const char* text = velta::ui::FindStringResource(SavePathErrorStringId(row.code));
        ASSERT_NE(text, nullptr) << row.code;
        EXPECT_STREQ(text, row.text) << row.code;
    }
    EXPECT_EQ(SavePathErrorStringId(kSavePathOk), 0);
}

}  // namespace
