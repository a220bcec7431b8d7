// The built program and the crash probe as processes: refusals, the single instance, dumps and the out-of-memory end.
#include <QImage>
#include <filesystem>
#include <gtest/gtest.h>
#include <regex>
#include <unistd.h>

#include "res/SkinCatalog.h"
#include "support/TestSupport.h"

using velta::test::ReadFileBytes;
using velta::test::RunShell;
using velta::test::ScratchDir;
using velta::test::ToolsInstalled;

namespace {

// Starts the built program and the crash probe through the shell and judges them by what they
// print, their exit status and the files they leave. Env points a run at the case's scratch
// folder, RunCaptured gathers the output, and the cases search that text and then the folder's log
// and dumps. VELTA_TEST_MSGBOX=ok answers message boxes without a user and makes them appear in
// the output as "msgbox" lines. The last case takes a screenshot on a virtual display instead.
const std::string kProgram = std::string(VELTA_PROGRAM_DIR) + "/velta-recovery";
const std::string kProbe = std::string(VELTA_PROGRAM_DIR) + "/crash-probe";

// Runs a shell command and returns what it printed, its exit status last as "rc=N".
std::string RunCaptured(const std::string& command) {
    // The brackets make the redirection cover the whole command, and $? is read straight after it.
    // A process ended by a signal shows as 128 plus the signal's number.
    std::string out;
    RunShell("( " + command + " ) 2>&1; echo \"rc=$?\"", &out);
    return out;
}

// The new-version check at start asks a port on this machine that nothing listens on, so no test waits for a network.
std::string Env(const std::string& folder) {
    // A leak report would change the exit status the cases compare, so leak detection is off.
    // Using env rather than plain shell assignments lets the text follow runuser, and further
    // variables can be added behind it. The closing space is needed for that.
    return "env ASAN_OPTIONS=detect_leaks=0 QT_QPA_PLATFORM=offscreen VELTA_PROGRAM_FOLDER='" + folder + "' XDG_RUNTIME_DIR='" +
           folder + "' VELTA_PRODUCT_WEB_PAGE=http://127.0.0.1:9/ ";
}

// The search moves on by one character, so overlapping matches count: "aa" is found twice in
// "aaa".
size_t Count(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

TEST(Program, AUserWithoutTheRightsGetsOnlyTheRightsMessage) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to run as another user";
    ASSERT_TRUE(ToolsInstalled({"runuser"}));
    if (RunShell("id nobody >/dev/null 2>&1") != 0) GTEST_SKIP() << "no user nobody";
    const std::string folder = ScratchDir("program");
    // The other user must be able to write here; otherwise a missing log below would prove
    // nothing.
    std::filesystem::permissions(folder, std::filesystem::perms::all);
    const std::string out = RunCaptured("runuser -u nobody -- " + Env(folder) + "VELTA_TEST_MSGBOX=ok HOME=/tmp '" + kProgram + "'");
    EXPECT_NE(out.find("msgbox icon=2 buttons=1 title=\"\" text=\"You must have administrator rights to run Morun Data Recovery!\""),
              std::string::npos) << out;
    // The refusal ends the program normally, not with an error status.
    EXPECT_NE(out.find("rc=0"), std::string::npos) << out;
    EXPECT_FALSE(std::filesystem::exists(folder + "/ZarnLog.log"));
}

// The shell starts the program in the background and polls /proc/locks for a FLOCK entry with its
// process id, up to 300 times at 0.1 s. env replaces itself with the program, so $! is that id.
// Then the second start runs. Starting it before the lock is held could make it the first
// instance.
TEST(Program, ASecondStartShowsTheNoticeAndLeavesTheFirstRunning) {
    if (geteuid() != 0) GTEST_SKIP() << "the program needs the rights to read disks";
    const std::string folder = ScratchDir("program");
    const std::string log = folder + "/ZarnLog.log";
    // The first start writes nothing before a source is chosen: it is running once it holds its instance lock.
    const std::string out = RunCaptured(Env(folder) + "'" + kProgram + "' >/dev/null 2>&1 & first=$!; "
                                "for i in $(seq 300); do awk -v p=$first '$2 == \"FLOCK\" && $5 == p { f = 1 } END { exit !f }' "
                                "/proc/locks && break; sleep 0.1; done; " +
                                Env(folder) + "VELTA_TEST_MSGBOX=ok timeout 60 '" + kProgram + "'; echo \"second=$?\"; "
                                "kill -0 $first && echo first-alive; kill $first; wait $first");
    EXPECT_NE(out.find("text=\"Velta Recovery has been running!\""), std::string::npos) << out;
    EXPECT_NE(out.find("title=\"Velta Recovery\""), std::string::npos) << out;
    // A second start that hung would be stopped by timeout after 60 seconds and give 124 here. The
    // final rc belongs to the killed first process and is not compared.
    EXPECT_NE(out.find("second=0"), std::string::npos) << out;
    EXPECT_NE(out.find("first-alive"), std::string::npos) << out;
    EXPECT_FALSE(std::filesystem::exists(log)) << "the first start's lines waited for a source; the second logged none";
}

TEST(CrashFilter, AFaultLeavesANumberedDumpWithABacktraceAndEndsByTheSignal) {
    const std::string folder = ScratchDir("program");
    const std::string out = RunCaptured(Env(folder) + "'" + kProbe + "' fault");
    // 128 + 11: the process still dies by SIGSEGV after the dump is written, so its parent sees a
    // crash.
    EXPECT_NE(out.find("rc=139"), std::string::npos) << out;
    const std::string dump = ReadFileBytes(folder + "/Zarndump0.dmp");
    EXPECT_NE(dump.find("Velta Recovery 3.1.0.0\nSignal: 11 (SIGSEGV)\n"), std::string::npos) << dump;
    EXPECT_NE(dump.find("Address: 0x0000000000000010"), std::string::npos) << dump;
    const size_t bt = dump.find("Backtrace:\n");
    ASSERT_NE(bt, std::string::npos);
    // The text starts at the heading, whose own line break counts, so three means at least two
    // lines of backtrace.
    EXPECT_GE(Count(dump.substr(bt), "\n"), 3u) << dump;
    const std::string log = ReadFileBytes(folder + "/ZarnLog.log");
    // The log writes the signal number in hexadecimal, 0000000b for 11, and the address in eight
    // digits where the dump has sixteen.
    EXPECT_NE(log.find("Caught an excetpion! Exception Code:0000000b Address:00000010\n"), std::string::npos) << log;
    EXPECT_NE(log.find("Memory status:\nTotal physical memory:"), std::string::npos) << log;
    EXPECT_NE(log.find("____---heventNameZarn_Crash_{FC1A0E29-3523-4152-B110-3340363E5DB7}"), std::string::npos) << log;
}

TEST(CrashFilter, ASecondFaultTakesTheNextNumberAndAPlantedLinkIsNeverFollowed) {
    const std::string folder = ScratchDir("program");
    const std::string target = ScratchDir("elsewhere") + "/victim";
    velta::test::WriteFileBytes(target, "keep");
    // The link takes the name the first dump would use. Opening it for writing would overwrite the
    // target.
    std::filesystem::create_symlink(target, folder + "/Zarndump0.dmp");
    const std::string out = RunCaptured(Env(folder) + "'" + kProbe + "' twice");
    // In this mode the probe survives both faults and ends normally, so one process writes two
    // dumps.
    EXPECT_NE(out.find("rc=0"), std::string::npos) << out;
    EXPECT_EQ(ReadFileBytes(target), "keep");
    // The link is neither followed nor replaced; its number counts as taken, and the dumps go to 1
    // and 2.
    EXPECT_TRUE(std::filesystem::is_symlink(folder + "/Zarndump0.dmp"));
    EXPECT_NE(ReadFileBytes(folder + "/Zarndump1.dmp").find("Signal: 11"), std::string::npos);
    EXPECT_NE(ReadFileBytes(folder + "/Zarndump2.dmp").find("Signal: 11"), std::string::npos);
    // A new run never overwrites a dump: it takes the next free number.
    RunCaptured(Env(folder) + "'" + kProbe + "' fault");
    EXPECT_NE(ReadFileBytes(folder + "/Zarndump3.dmp").find("Signal: 11"), std::string::npos);
}

TEST(CrashFilter, AnAllocationFailureShowsItsMessageByTheRawOptionAndEndsAsAFailure) {
    // The mode is both the probe's argument and the folder's name, so each case starts with an
    // empty folder and its dump gets number 0.
    struct Case {
        const char* mode;
        const char* text;
        const char* event;
    };
    const Case cases[] = {
        {"oom-raw-on", "Fail to allocate the Memory. Please untick", "Zarn_Memory_Crash_{c3d61a40-a3e6-402b-b373-fd90d30893c8}"},
        {"oom-raw-off", "Velta Recovery has encountered a memory problem", "Zarn_Crash_{FC1A0E29-3523-4152-B110-3340363E5DB7}"},
    };
    for (const Case& c : cases) {
        const std::string folder = ScratchDir(c.mode);
        const std::string out = RunCaptured(Env(folder) + "VELTA_TEST_MSGBOX=ok '" + kProbe + "' " + c.mode);
        // No closing quote is searched for, because the text in the table is just the start of the
        // message.
        EXPECT_NE(out.find(std::string("msgbox icon=0 buttons=1 title=\"\" text=\"") + c.text), std::string::npos) << out;
        // The line break matters: "rc=1" alone would also match the 139 of a crash.
        EXPECT_NE(out.find("rc=1\n"), std::string::npos) << out;
        const std::string log = ReadFileBytes(folder + "/ZarnLog.log");
        // An allocation failure is no signal, so a code of its own stands where a fault has its
        // signal number.
        EXPECT_NE(log.find("Caught an excetpion! Exception Code:e0000001"), std::string::npos) << log;
        EXPECT_NE(log.find(std::string("____---heventName") + c.event), std::string::npos) << log;
        EXPECT_NE(ReadFileBytes(folder + "/Zarndump0.dmp").find("Code: e0000001"), std::string::npos);
    }
}

TEST(Screenshot, TheMainWindowUnderXvfbShowsItsSkinAtTheDesignedSize) {
    if (geteuid() != 0) GTEST_SKIP() << "the program needs the rights to read disks";
    ASSERT_TRUE(ToolsInstalled({"Xvfb", "xauth", "import", "xwininfo"}));
    const std::string folder = ScratchDir("program");
    const std::string shot = folder + "/shot.png";
    // Env is not used here: its offscreen platform would keep the window off the virtual display.
    const std::string out = RunCaptured("env ASAN_OPTIONS=detect_leaks=0 VELTA_PROGRAM_FOLDER='" + folder + "' '" +
                                velta::test::SourcePath("scripts/screenshot") + "' -o '" + shot + "' -d 4 '" + kProgram + "'");
    ASSERT_NE(out.find("rc=0"), std::string::npos) << out;
    const QImage screen(QString::fromStdString(shot));
    ASSERT_FALSE(screen.isNull());
    // Drops the alpha byte, so pixels compare with plain RGB values.
    auto rgb = [&](int x, int y) { return screen.pixel(x, y) & 0xFFFFFFu; };
    // A 1280 x 1024 screen without a window manager: the 969 x 692 frame is centred.
    const int left = 639 - 969 / 2, top = 511 - 692 / 2;  // centred as QRect centres
    // With left = 639 - 484 = 155 and top = 511 - 346 = 165, this is the window's outermost pixel.
    // It shows the black screen behind.
    EXPECT_EQ(rgb(left, top), 0u) << "the rounded region cuts the corner";
    EXPECT_EQ(rgb(left + 200, top + 20), velta::res::kFrameCaption);
    // The logo is 266 wide and centred: (969 - 266) / 2 = 351, and 3 more lands inside it, at x =
    // 509.
    EXPECT_EQ(rgb(left + (969 - 266) / 2 + 3, top + 10), velta::res::kTitleLogo);
    EXPECT_EQ(rgb(left + 969 - 29 + 3, top + 8), velta::res::kStateNormal) << "close button sprite";
    EXPECT_EQ(rgb(left + 8 + 60, top + 34 + 150), 0xFEFEFEu) << "the wizard's mode page above its tiles";
    // The window's last column is 155 + 968 = 1123; this looks at 1144.
    EXPECT_EQ(rgb(left + 969 + 20, top + 300), 0u) << "nothing beside the window";
}

}  // namespace
