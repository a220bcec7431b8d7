// The start-up rights decision: image files named as the disks need only be readable; otherwise the system's own
// check decides. Also as an ordinary user (a child that drops root when the tests run as root).
#include <gtest/gtest.h>

#include <grp.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "app/StartupRights.h"
#include "support/TestSupport.h"

namespace {

class FixedRights : public velta::ISystemInfo {
public:
    explicit FixedRights(bool administrator) : m_administrator(administrator) {}
    bool IsAdministrator() override { return m_administrator; }
    bool QueryMemoryStatus(velta::MemoryStatus&) override { return false; }
    velta::OsVersion GetOsVersion() override { return {}; }
    std::string GetSystemDirectory() override { return "/usr/lib"; }

private:
    bool m_administrator;
};

TEST(StartupRights, NamedDiskImagesNeedOnlyBeReadable) {
    const std::string dir = velta::test::ScratchDir("StartupRights");
    const std::string a = dir + "/a.img", b = dir + "/b.img", floppy = dir + "/floppy.img";
    velta::test::WriteFileBytes(a, std::string(4096, '\0'));
    velta::test::WriteFileBytes(b, std::string(4096, '\0'));
    velta::test::WriteFileBytes(floppy, std::string(4096, '\0'));
    const struct {
        const char* name;
        std::string setting;
        bool administrator;
        bool granted;
    } rows[] = {
        {"one readable image", a, false, true},
        {"two images with options", a + ",bus=7,vendor=Acme:" + b, false, true},
        {"a missing image", dir + "/missing.img", true, false},
        {"one of two missing", a + ":" + dir + "/missing.img", true, false},
        {"a folder is no image", dir, true, false},
        {"floppies alone name no disk: the system decides", "A=" + floppy, false, false},
        {"floppies alone, an administrator", "A=" + floppy, true, true},
        {"no setting, an administrator", "", true, true},
        {"no setting, an ordinary user", "", false, false},
    };
    for (const auto& row : rows) {
        FixedRights system(row.administrator);
        EXPECT_EQ(HasStartupRights(system, row.setting.c_str()), row.granted) << row.name;
    }
    FixedRights user(false);
    EXPECT_FALSE(HasStartupRights(user, nullptr));
    EXPECT_FALSE(DiskImagesReadable("").has_value());
    EXPECT_EQ(DiskImagesReadable(a), std::optional<bool>(true));

    // The refusal says which image and why; nothing to say when all can be read or none is named.
    EXPECT_EQ(DiskImageRefusal(a + ":" + dir + "/missing.img"),
              "The disk image \"" + dir + "/missing.img\" cannot be read: it does not exist.");
    EXPECT_EQ(DiskImageRefusal(dir), "The disk image \"" + dir + "\" cannot be read: it is neither a file nor a disk.");
    EXPECT_EQ(DiskImageRefusal(a + ",bus=7:" + b), "");
    EXPECT_EQ(DiskImageRefusal("A=" + floppy), "");
}

// The real credentials of an ordinary user: the machine's disks are refused, named images that user can read
// are enough, and an image only root may read is refused.
TEST(StartupRights, AnOrdinaryUserStartsOnImagesItCanRead) {
    char pattern[] = "/tmp/velta-rights-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    const std::string dir = pattern;
    ASSERT_EQ(::chmod(dir.c_str(), 0755), 0);
    const std::string open = dir + "/open.img", closed = dir + "/closed.img";
    velta::test::WriteFileBytes(open, std::string(4096, '\0'));
    velta::test::WriteFileBytes(closed, std::string(4096, '\0'));
    ASSERT_EQ(::chmod(open.c_str(), 0644), 0);
    ASSERT_EQ(::chmod(closed.c_str(), 0600), 0);
    const bool root = ::geteuid() == 0;
    auto asUser = [](const char* setting) {
        const pid_t child = ::fork();
        if (child == 0) {
            if (::geteuid() == 0 && (::setgroups(0, nullptr) != 0 || ::setresgid(65534, 65534, 65534) != 0 ||
                                     ::setresuid(65534, 65534, 65534) != 0)) {
                ::_exit(99);
            }
            ::_exit(HasStartupRights(velta::GetLinuxSystemInfo(), setting) ? 1 : 0);
        }
        int status = 0;
        ::waitpid(child, &status, 0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    };
    EXPECT_EQ(asUser(open.c_str()), 1);
    // Run as root, the child is nobody without groups; run as a user, that user's own rights decide.
    const int own = root ? 0 : (velta::GetLinuxSystemInfo().IsAdministrator() ? 1 : 0);
    EXPECT_EQ(asUser(nullptr), own) << "the machine's disks need the system's rights";
    if (root) {
        EXPECT_EQ(asUser(closed.c_str()), 0) << "an image the user cannot read";
    }
    // The refusal names the image and the missing permission (as a user that cannot read it).
    const pid_t child = ::fork();
    if (child == 0) {
        if (::geteuid() == 0 && (::setgroups(0, nullptr) != 0 || ::setresgid(65534, 65534, 65534) != 0 ||
                                 ::setresuid(65534, 65534, 65534) != 0)) {
            ::_exit(99);
        }
        const bool cannot = ::access(closed.c_str(), R_OK) != 0;
        ::_exit(!cannot ? 2 : DiskImageRefusal(open + ":" + closed) ==
                                      "The disk image \"" + closed + "\" cannot be read: there is no permission to read it."
                                  ? 1
                                  : 0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) != 2) {
        EXPECT_EQ(WEXITSTATUS(status), 1) << "the refusal names the unreadable image";
    }
    ::unlink(open.c_str());
    ::unlink(closed.c_str());
    ::rmdir(dir.c_str());
}

}  // namespace
