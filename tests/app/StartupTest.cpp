// Start-up: the rights and single-instance refusals, the log and its environment report, the main frame.
#include <QApplication>
#include <QRegularExpression>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "app/CMainFrame.h"
#include "app/CWemApp.h"
#include "app/NewVersionCheck.h"
#include "platform/CrashReport.h"
#include "platform/InstanceLock.h"
#include "platform/ProgramFolder.h"
#include "platform/ui/MainWindow.h"
#include "platform/ui/Resources.h"
#include "platform/ui/Seams.h"
#include "platform/ui/UiClock.h"
#include "support/TestSupport.h"

using namespace velta::ui;
using velta::test::ReadFileBytes;
using velta::test::ScratchDir;

namespace {

// Runs the application's start against a made-up system, scratch folders, a fixed clock and a hook
// that answers message boxes. Each start test prepares rights, locks or files first, calls
// InitInstance, and then looks at the main frame, the recorded boxes, the locks and the log. A
// refused start still returns true from InitInstance, so the missing main frame is what shows the
// refusal. The last test leaves the fakes aside and compares the real system's figures with
// /proc/meminfo.
class FakeSystem : public velta::ISystemInfo {
public:
    // Set before InitInstance by the tests that need an ordinary user.
    bool administrator = true;
    bool IsAdministrator() override { return administrator; }
    bool QueryMemoryStatus(velta::MemoryStatus& out) override {
        // Shifting by 20 turns megabytes into bytes. The four figures differ, so a mixed-up field
        // shows in the memory lines of the log.
        out = {1024ull << 20, 512ull << 20, 2048ull << 20, 10000ull << 20};
        return true;
    }
    velta::OsVersion GetOsVersion() override {
        return velta::DescribeOs("Linux", "6.1.0-18-amd64", "x86_64", "PRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\n");
    }
    std::string GetSystemDirectory() override { return "/usr/lib/x86_64-linux-gnu"; }
};

// The third value is the weekday, not the day: the day is 9 and the time 07:05:04, as the log
// header test expects.
SystemTime FixedTime() { return SystemTime{2026, 3, 1, 9, 7, 5, 4, 0}; }

class StartupTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder = ScratchDir("program");
        runtime = ScratchDir("runtime");
        // Both variables must be set before an application is made: the log is looked for in the
        // first folder, the instance locks in the second.
        setenv("VELTA_PROGRAM_FOLDER", folder.c_str(), 1);
        setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
        // The program folder is now a scratch directory, so the skin has to be pointed at the real
        // info folder.
        SetSkinFolderForTests(std::string(VELTA_PROGRAM_DIR) + "/info");
        SetLocalTimeSource(FixedTime);
        // A check recorded at the fixed time: starting runs no new-version check.
        const auto checked = EncodeUpdateRecord(FixedTime());
        velta::test::WriteFileBytes(folder + "/" + kUpdateRecordName, std::string(checked.begin(), checked.end()));
        // Answering at once keeps a box from blocking the test. The hook captures this fixture, so
        // TearDown has to remove it before the fixture goes away.
        SetMessageBoxHook([this](const MessageBoxRequest& r) {
            boxes.push_back(r);
            return IDOK;
        });
    }
    void TearDown() override {
        velta::ForgetOwnFilesForTests();
        SetMessageBoxHook(nullptr);
        SetLocalTimeSource(nullptr);
        SetSkinFolderForTests("");
        unsetenv("VELTA_PROGRAM_FOLDER");
        unsetenv("XDG_RUNTIME_DIR");
    }
    bool LogExists() const {
        struct stat st {};
        return ::stat((folder + "/ZarnLog.log").c_str(), &st) == 0;
    }

    std::string folder;
    std::string runtime;
    FakeSystem system;
    std::vector<MessageBoxRequest> boxes;
};

TEST_F(StartupTest, WithoutRightsOnlyTheRightsMessageShowsAndNothingIsLogged) {
    system.administrator = false;
    CWemApp app(system);
    EXPECT_TRUE(app.InitInstance());
    EXPECT_EQ(app.MainFrame(), nullptr);
    // Without a main frame Run returns 0 instead of waiting in an event loop.
    EXPECT_EQ(app.Run(), 0);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "You must have administrator rights to run Morun Data Recovery!");
    EXPECT_EQ(boxes[0].icon, 2);
    EXPECT_EQ(boxes[0].buttons, 1u);
    EXPECT_EQ(boxes[0].title, "");
    EXPECT_FALSE(LogExists());
    // The application object is still alive here, so a lock it had taken would make this attempt
    // fail.
    velta::ProcessLock probe;
    EXPECT_EQ(probe.Acquire(runtime, kInstanceLockName), velta::LockResult::Acquired) << "no single-instance check ran";
}

TEST_F(StartupTest, ReadableImagesNamedAsTheDisksAreRightsEnough) {
    system.administrator = false;
    const std::string image = folder + "/card.img";
    velta::test::WriteFileBytes(image, std::string(64 * 512, '\0'));
    setenv("VELTA_DISK_IMAGES", image.c_str(), 1);
    {
        // The inner scope destroys this application before the next one is made, so the two starts
        // do not meet at the instance lock.
        CWemApp app(system);
        EXPECT_TRUE(app.InitInstance());
        EXPECT_NE(app.MainFrame(), nullptr);
        EXPECT_TRUE(boxes.empty());
        app.ExitInstance();
    }
    setenv("VELTA_DISK_IMAGES", (folder + "/missing.img").c_str(), 1);
    {
        CWemApp app(system);
        EXPECT_TRUE(app.InitInstance());
        EXPECT_EQ(app.MainFrame(), nullptr);
        // The first start left the list empty, so this one box belongs to the second start.
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].text, "The disk image \"" + folder + "/missing.img\" cannot be read: it does not exist.")
            << "the image is named, not administrator rights";
        EXPECT_EQ(boxes[0].icon, 2);
    }
    // TearDown does not clear this variable, so it is removed here; otherwise later tests would
    // start with a missing image named.
    unsetenv("VELTA_DISK_IMAGES");
}

TEST_F(StartupTest, ASecondInstanceShowsTheNoticeAndEndsWithoutLogging) {
    // Held by this same process, yet the application's own attempt on the same name is still
    // refused, so no second process is needed.
    velta::ProcessLock first;
    ASSERT_EQ(first.Acquire(runtime, kInstanceLockName), velta::LockResult::Acquired);
    CWemApp app(system);
    EXPECT_TRUE(app.InitInstance());
    EXPECT_EQ(app.MainFrame(), nullptr);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Velta Recovery has been running!");
    EXPECT_EQ(boxes[0].title, "Velta Recovery");
    EXPECT_EQ(static_cast<unsigned>(boxes[0].icon), MB_ICONINFORMATION);
    EXPECT_EQ(boxes[0].buttons, MB_OK);
    EXPECT_FALSE(LogExists());
}

TEST_F(StartupTest, StartLogsTheVersionAndTheEnvironmentReportThenShowsTheFrame) {
    // Has to exist before the start, whose log names the crash report it finds.
    velta::test::WriteFileBytes(folder + "/Zarndump3.dmp", "earlier crash\n");
    // Stands in for a running loader: holding this lock is what makes LoaderWasRunning true below.
    velta::ProcessLock loader;
    ASSERT_EQ(loader.Acquire(runtime, kLoaderLockName), velta::LockResult::Acquired);
    {
        CWemApp app(system);
        ASSERT_TRUE(app.InitInstance());
        EXPECT_TRUE(app.LoaderWasRunning());
        ASSERT_NE(app.MainFrame(), nullptr);
        EXPECT_EQ(MainWnd(), app.MainFrame());
        EXPECT_TRUE(app.MainFrame()->isVisible());
        EXPECT_EQ(app.MainFrame()->View().size(), QSize(953, 650));
        EXPECT_TRUE(boxes.empty());
        velta::ProcessLock other;
        EXPECT_EQ(other.Acquire(runtime, kInstanceLockName), velta::LockResult::HeldElsewhere) << "held while running";
        EXPECT_FALSE(LogExists()) << "the log waits for a source";
        // The log lines are held back until this call, so the file can be read only after it.
        app.ExitInstance();
    }
    // Closed before any source was chosen: what waited is written into the program folder.
    const std::string log = ReadFileBytes(folder + "/ZarnLog.log");
    const std::string module = velta::ModuleDirectory();
    const char* const expected[] = {
        "Velta Recovery 3.1.0.0",
        "Date Generated: 03/09/2026 07:05:04",
        "Memory status:",
        "Total physical memory:1024 MB\tAvailable physical memory: 512 MB",
        "Total   page    files:2048 MB\tAvailable    page   files:10000 MB",
        "OS - Debian GNU/Linux 12 (bookworm) Linux 6.1.0-18-amd64 64-bit x86_64 (6 1 1 0)",
        "OS Directory - /usr/lib/x86_64-linux-gnu",
    };
    // Each search starts where the last one matched, so the lines must come in this order, though
    // others may stand between them.
    size_t at = 0;
    for (const char* line : expected) {
        // The " I " in front and the line break behind force a match up to the line's end, while
        // the time stamp before them stays free.
        const size_t found = log.find(std::string(" I ") + line + "\n", at);
        ASSERT_NE(found, std::string::npos) << line << "\n" << log;
        at = found;
    }
    // Searched from the start of the log, so the place of these two lines is not fixed.
    EXPECT_NE(log.find("Module Directory - " + module + "/\n"), std::string::npos) << log;
    EXPECT_NE(log.find("Crash report of an earlier run: " + folder + "/Zarndump3.dmp"), std::string::npos) << log;
}

TEST(EnvironmentReport, MemoryFiguresOfTheRealSystemMatchProcMeminfo) {
    velta::MemoryStatus status;
    ASSERT_TRUE(velta::GetLinuxSystemInfo().QueryMemoryStatus(status));
    std::ifstream in("/proc/meminfo");
    std::string key;
    uint64_t kb = 0;
    std::string unit;
    // The key keeps its colon. The getline inside the loop swallows the rest of the line, the
    // unit, so that the next read begins at a key.
    while (in >> key >> kb) {
        std::getline(in, unit);
        if (key == "MemTotal:") {
            // Bytes shifted by 20 and kilobytes shifted by 10 both give whole megabytes. Only
            // totals are compared, since the available figures change between two readings.
            EXPECT_EQ(status.totalPhysicalBytes >> 20, kb >> 10);
        } else if (key == "SwapTotal:") {
            EXPECT_EQ(status.totalPageFileBytes >> 20, kb >> 10);
        }
    }
    const velta::OsVersion os = velta::GetLinuxSystemInfo().GetOsVersion();
    EXPECT_TRUE(os.supported);
    EXPECT_TRUE(os.known);
    EXPECT_FALSE(os.name.empty());
    // rfind with position 0 can match only at the start, so this tests for a prefix.
    EXPECT_EQ(os.edition.rfind("Linux ", 0), 0u);
    // Checked in one direction only: root must count as administrator, but nothing is claimed for
    // other users.
    if (geteuid() == 0) {
        EXPECT_TRUE(velta::GetLinuxSystemInfo().IsAdministrator());
    }
}

}  // namespace
