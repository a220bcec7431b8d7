// What start-up asks of the platform: the rights decision, the OS line's facts, lock files and crash-report names.
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/CrashReport.h"
#include "platform/InstanceLock.h"
#include "platform/MemoryStatus.h"
#include "platform/SignalSafeText.h"
#include "platform/SystemInfo.h"
#include "support/TestSupport.h"

using velta::test::ScratchDir;

// Checks start-up decisions mostly through functions that take their facts as arguments, so that
// root, foreign kernels and odd os-release texts can be tried on one machine. The locks, by
// contrast, are real: they are taken in the kernel, by two objects in this process and by a forked
// child. The rest covers text built in fixed buffers without overrunning them, and the picking of
// crash dumps out of a mixed folder.
TEST(SystemInfo, RootTheDiskGroupOrTheCapabilityToReadAnyFileMayReadDisks) {
    struct Case {
        const char* who;
        // In order: user id, effective group, supplementary groups, whether the system has a disk
        // group, that group's id, and the capabilities as a mask in which capability n is bit n.
        velta::Credentials c;
        bool expected;
    };
    const Case cases[] = {
        {"root", {0, 0, {}, true, 6, 0}, true},
        {"plain user", {1000, 1000, {24, 27}, true, 6, 0}, false},
        {"disk as supplementary group", {1000, 1000, {24, 6}, true, 6, 0}, true},
        {"disk as effective group", {1000, 6, {}, true, 6, 0}, true},
        {"no disk group on the system", {1000, 6, {6}, false, 0, 0}, false},
        {"CAP_DAC_READ_SEARCH", {1000, 1000, {}, true, 6, 1ull << 2}, true},
        {"CAP_DAC_OVERRIDE", {1000, 1000, {}, true, 6, 1ull << 1}, true},
        {"other capabilities only", {1000, 1000, {}, true, 6, (1ull << 21) | 1ull}, false},
    };
    // Capabilities 21 and 0 together still give no right to read disks; only bits 1 and 2 count.
    for (const Case& c : cases) EXPECT_EQ(velta::CanReadDisks(c.c), c.expected) << c.who;
}

TEST(SystemInfo, OperatingSystemFactsFromUnameAndOsRelease) {
    // PRETTY_NAME is preferred to NAME. Major 6 and minor 1 are the first two numbers of the
    // release, and the rest of it is kept only in the edition text.
    const velta::OsVersion debian = velta::DescribeOs("Linux", "6.1.0-18-amd64", "x86_64",
                                                      "NAME=\"Debian GNU/Linux\"\nPRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\n");
    EXPECT_TRUE(debian.known);
    EXPECT_EQ(debian.name, "Debian GNU/Linux 12 (bookworm)");
    EXPECT_EQ(debian.edition, "Linux 6.1.0-18-amd64");
    EXPECT_EQ(debian.platform, "64-bit");
    EXPECT_EQ(debian.servicePack, "x86_64");
    EXPECT_EQ(debian.major, 6);
    EXPECT_EQ(debian.minor, 1);

    // Single quotes are removed like double ones, and NAME serves when there is no PRETTY_NAME.
    EXPECT_EQ(velta::DescribeOs("Linux", "5.10.0", "i686", "NAME='Plain'\n").name, "Plain");
    EXPECT_EQ(velta::DescribeOs("Linux", "5.10.0", "i686", "").platform, "32-bit");
    EXPECT_EQ(velta::DescribeOs("Linux", "5.10.0", "i686", "").name, "Linux") << "no os-release: the kernel's name";
    // A machine type that is not recognised leaves the width blank instead of guessing one.
    EXPECT_EQ(velta::DescribeOs("Linux", "5.10.0", "m68k", "").platform, "");
    // A release without leading numbers gives no version, so the facts count as unknown.
    EXPECT_FALSE(velta::DescribeOs("Linux", "weird", "x86_64", "").known);
    EXPECT_FALSE(velta::DescribeOs("", "", "", "").supported);
    // Escaped quotes inside the value are unescaped and must not end it early.
    EXPECT_EQ(velta::OsReleaseName("PRETTY_NAME=\"A \\\"quoted\\\" name\"\n"), "A \"quoted\" name");
}

TEST(InstanceLock, HeldUntilReleasedAndNothingIsWritten) {
    const std::string dir = ScratchDir("locks");
    velta::ProcessLock first;
    ASSERT_EQ(first.Acquire(dir, "My_Mutex_610044_cd_NEW45634561"), velta::LockResult::Acquired);
    EXPECT_TRUE(std::filesystem::is_empty(dir)) << "the lock lives in the kernel, not in a file";
    velta::ProcessLock second;
    // The lock belongs to the object, not the process, so a second object is refused even here.
    // After the release the same object can try again and succeed.
    EXPECT_EQ(second.Acquire(dir, "My_Mutex_610044_cd_NEW45634561"), velta::LockResult::HeldElsewhere);
    EXPECT_TRUE(velta::IsLockHeldElsewhere(dir, "My_Mutex_610044_cd_NEW45634561"));
    EXPECT_FALSE(velta::IsLockHeldElsewhere(dir + "/other", "My_Mutex_610044_cd_NEW45634561")) << "another scope";
    EXPECT_FALSE(velta::IsLockHeldElsewhere(dir, "Zarn_Loader_{E1AB3D3B-FEBF-4281-BD7E-5655BE739E67}")) << "another name";
    first.Release();
    EXPECT_FALSE(velta::IsLockHeldElsewhere(dir, "My_Mutex_610044_cd_NEW45634561"));
    EXPECT_EQ(second.Acquire(dir, "My_Mutex_610044_cd_NEW45634561"), velta::LockResult::Acquired);

    // Held by a process that ended without letting go: the kernel let go for it.
    const pid_t child = ::fork();
    if (child == 0) {
        velta::ProcessLock held;
        // _exit runs no destructors, so nothing in the child releases the lock. The exit code
        // carries the result, because a failed check in the child would not reach this process.
        _exit(held.Acquire(dir + "/child", "x") == velta::LockResult::Acquired ? 0 : 1);
    }
    int status = 0;
    // Waiting until the child is gone matters: asked earlier, the lock could still be held.
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_EQ(WEXITSTATUS(status), 0);
    EXPECT_FALSE(velta::IsLockHeldElsewhere(dir + "/child", "x"));

    velta::ProcessLock bad;
    // An empty name, the two dot names and one with a slash are refused, as they would not name a
    // single entry in the folder.
    for (const char* name : {"", ".", "..", "a/b"}) EXPECT_EQ(bad.Acquire(dir, name), velta::LockResult::Unavailable) << name;
    EXPECT_EQ(bad.Acquire("", "x"), velta::LockResult::Unavailable);
    // Refused, not shortened: two long names cut to the same beginning would share one lock.
    EXPECT_EQ(bad.Acquire(dir, std::string(200, 'n')), velta::LockResult::Unavailable) << "a name past the address";
    // Not even the "child" folder used as a scope above has been made.
    EXPECT_TRUE(std::filesystem::is_empty(dir));
}

TEST(SignalSafeText, NumbersPaddingAndTruncation) {
    char buf[64];
    // Decimal numbers are padded on the left with blanks, so 42 in width 4 is "  42"; hexadecimal
    // ones are padded with zeros.
    EXPECT_STREQ(velta::FixedText(buf, sizeof buf).Str("a").Dec(42, 4).Str("|").Hex(0xb, 8).Str("|").SignedDec(-7).c_str(),
                 "a  42|0000000b|-7");
    // A width is a minimum and never cuts digits: 123456 in width 2 stays whole.
    EXPECT_STREQ(velta::FixedText(buf, sizeof buf).Dec(123456, 2).Hex(0x123456789abcULL, 8).c_str(), "123456123456789abc");
    // This value has no positive counterpart in 64 signed bits, so the sign cannot simply be
    // flipped before printing.
    EXPECT_STREQ(velta::FixedText(buf, sizeof buf).SignedDec(INT64_MIN).c_str(), "-9223372036854775808");
    char tiny[4];
    // Four bytes keep three characters and the zero; the rest is dropped.
    EXPECT_STREQ(velta::FixedText(tiny, sizeof tiny).Str("abcdef").c_str(), "abc");
    char physical[velta::kMemoryLineSize], pages[velta::kMemoryLineSize];
    // Bytes are shown as whole megabytes, so 5 << 30 becomes 5120. The 40000 is wider than its
    // column of four and pushes the line out instead of being cut.
    velta::FormatMemoryStatusLines({3ull << 20, 40000ull << 20, 0, 5ull << 30}, physical, pages);
    EXPECT_STREQ(physical, "Total physical memory:   3 MB\tAvailable physical memory:40000 MB");
    EXPECT_STREQ(pages, "Total   page    files:   0 MB\tAvailable    page   files:5120 MB");
}

TEST(CrashReport, ListsDumpsByNumberAndNothingElse) {
    const std::string dir = ScratchDir("dumps");
    // 10 is made before 2 and would also sort before it as text. The others each break one part of
    // the pattern: no number, a letter, another extension, another beginning.
    for (const char* name : {"Zarndump10.dmp", "Zarndump2.dmp", "Zarndump.dmp", "Zarndumpx.dmp", "Zarndump3.txt", "other.dmp"}) {
        velta::test::WriteFileBytes(dir + "/" + name, "x");
    }
    EXPECT_EQ(velta::ListCrashReports(dir), (std::vector<std::string>{dir + "/Zarndump2.dmp", dir + "/Zarndump10.dmp"}));
    // A folder that does not exist gives an empty list, not an error.
    EXPECT_TRUE(velta::ListCrashReports(dir + "/missing").empty());
}
