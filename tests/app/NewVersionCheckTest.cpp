// The new-version check: the seven-day rule on "update.ini" records written by python's struct.pack, the request
// made or not against a local web server, the dialog each answer shows, and the link the Upgrade button opens.
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTcpServer>
#include <QTest>
#include <QTimer>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>

#include "app/NewVersionCheck.h"
#include "app/dialogs/CCheckingNewVersionDlg.h"
#include "platform/ProgramFolder.h"
#include "platform/ui/AutoUpdate.h"
#include "platform/ui/Resources.h"
#include "platform/ui/Seams.h"
#include "platform/ui/UiClock.h"
#include "tests/platform/ui/LocalHttpServer.h"
#include "tests/support/TestSupport.h"

using namespace velta::ui;
using namespace velta::test;

namespace {

// SystemTime keeps the weekday between month and day, as the record does, so the arguments are
// reordered here. The weekday may stay 0 where only the time difference matters.
SystemTime At(int y, int mo, int d, int h, int mi, int s, int dow = 0) { return SystemTime{y, mo, dow, d, h, mi, s, 0}; }

// Tuesday, 10 March 2026, 12:00:00.
SystemTime FixedNow() { return At(2026, 3, 10, 12, 0, 0, 2); }

TEST(SecondsBetween, DaysAndTimesOfDay) {
    struct Case {
        const char* what;
        SystemTime now, last;
        int64_t expected;
    };
    // The result is now minus last. A time in the future comes out negative and so never reaches
    // the seven days, while an impossible date gives INT64_MAX, which exceeds any period and makes
    // a check due. For the leap year, 28 February to 1 March is 2 * 86400 = 172800 seconds; a year
    // later it is 86400.
    const Case cases[] = {
        {"same day", At(2026, 3, 10, 12, 0, 0), At(2026, 3, 10, 11, 59, 30), 30},
        {"across a month", At(2026, 3, 1, 0, 0, 0), At(2026, 2, 28, 23, 0, 0), 3600},
        {"leap day", At(2024, 3, 1, 0, 0, 0), At(2024, 2, 28, 0, 0, 0), 2 * 86400},
        {"no leap day", At(2025, 3, 1, 0, 0, 0), At(2025, 2, 28, 0, 0, 0), 86400},
        {"six days 23 hours", At(2026, 3, 10, 12, 0, 0), At(2026, 3, 3, 13, 0, 0), 604800 - 3600},
        {"seven days", At(2026, 3, 10, 12, 0, 0), At(2026, 3, 3, 12, 0, 0), 604800},
        {"across a year", At(2026, 1, 1, 0, 0, 1), At(2025, 12, 31, 23, 59, 59), 2},
        {"future", At(2026, 3, 10, 12, 0, 0), At(2026, 3, 11, 12, 0, 0), -86400},
        {"milliseconds and weekday do not count", SystemTime{2026, 3, 6, 10, 12, 0, 0, 999}, SystemTime{2026, 3, 1, 10, 12, 0, 0, 0}, 0},
        {"year before 1900", At(2026, 3, 10, 12, 0, 0), At(1899, 12, 31, 0, 0, 0), INT64_MAX},
        {"month 0", At(2026, 3, 10, 12, 0, 0), At(2026, 0, 10, 0, 0, 0), INT64_MAX},
        {"month 13", At(2026, 3, 10, 12, 0, 0), At(2026, 13, 10, 0, 0, 0), INT64_MAX},
        {"day 0", At(2026, 3, 10, 12, 0, 0), At(2026, 3, 0, 0, 0, 0), INT64_MAX},
        {"day 32", At(2026, 3, 10, 12, 0, 0), At(2026, 3, 32, 0, 0, 0), INT64_MAX},
    };
    for (const Case& c : cases) EXPECT_EQ(SecondsBetween(c.now, c.last), c.expected) << c.what;
}

// In a zone that moves its clocks, local midnights are 23 or 25 hours apart across the change; the days still count
// whole.
TEST(SecondsBetween, ADaylightSavingChangeCostsNoDay) {
    const char* old = std::getenv("TZ");
    // The value is copied before setenv, which may invalidate the pointer from getenv. Afterwards
    // the old pointer serves only to tell an unset variable from a set one.
    const std::string saved = old != nullptr ? old : "";
    setenv("TZ", "America/New_York", 1);
    // The C library takes up a changed TZ for certain only after tzset, so it is called after the
    // change and again after the restore.
    tzset();
    // Measured in real elapsed time, the spring week would be 604800 - 3600 = 601200 seconds and a
    // check due after seven days would be missed; the autumn week would be 608400.
    const int64_t spring = SecondsBetween(At(2026, 3, 10, 12, 0, 0), At(2026, 3, 3, 12, 0, 0));  // 8 March, 2:00
    const int64_t autumn = SecondsBetween(At(2026, 11, 5, 12, 0, 0), At(2026, 10, 29, 12, 0, 0));  // 1 November
    // The zone is put back before the expectations, so the rest of the program runs in its own
    // zone whatever they find.
    if (old != nullptr) setenv("TZ", saved.c_str(), 1);
    else unsetenv("TZ");
    tzset();
    EXPECT_EQ(spring, 604800);
    EXPECT_EQ(autumn, 604800);
}

TEST(UpdateRecord, SixteenLittleEndianBytes) {
    const SystemTime t{2026, 3, 2, 10, 12, 34, 56, 789};
    const auto bytes = EncodeUpdateRecord(t);
    // Eight 16-bit words, low byte first, in the order year, month, weekday, day, hour, minute,
    // second, milliseconds. 2026 is 0x07EA and gives EA 07; 789 is 0x0315 and gives 15 03.
    const uint8_t expected[16] = {0xEA, 0x07, 3, 0, 2, 0, 10, 0, 12, 0, 34, 0, 56, 0, 0x15, 0x03};
    EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), expected));
    // Reading back the first, third and last words shows that the decoder uses the same order and
    // width as the encoder.
    const SystemTime back = DecodeUpdateRecord(bytes.data());
    EXPECT_EQ(back.year, 2026);
    EXPECT_EQ(back.dayOfWeek, 2);
    EXPECT_EQ(back.milliseconds, 789);
}

// A copy of what one dialog showed, taken while it was visible, because the dialog may be gone by
// the time a test looks at it.
struct SeenDialog {
    bool modal = false;
    std::string text;
    int pictureKind = -1;
    bool pictureShown = false;
    bool animating = false;
    bool upgradeShown = false;
    std::string second;
};

// Stands in for the system shell, so no browser starts. It notes each address before judging it,
// so an empty list proves that the caller held the link back and not that the shell refused it.
class RecordingShell : public IShell {
public:
    bool OpenUrl(const std::string& url) override {
        urls.push_back(url);
        return IsWebAddress(url);
    }
    bool ShowItemsInFolder(const std::vector<std::string>&) override { return true; }
    int ShowHelpTopic(int) override { return 0; }
    std::vector<std::string> urls;
};

// A program folder, a served folder and the time; records every new-version dialog it sees and answers the modal
// one with the given button.
class NewVersionCheck : public ::testing::Test {
protected:
    void SetUp() override {
        dir = ScratchDir("check");
        program = dir + "/program";
        std::filesystem::create_directories(program);
        std::filesystem::create_directories(dir + "/www/update");
        setenv("VELTA_PROGRAM_FOLDER", program.c_str(), 1);
        // With the clock fixed, the tests can sit exactly on the seven-day limit and compare whole
        // records byte for byte.
        SetLocalTimeSource(&FixedNow);
        SetSkinFolderForTests(std::string(VELTA_PROGRAM_DIR) + "/info");
        shell = std::make_shared<RecordingShell>();
        // The fixture keeps its own shared pointer, so tests can read the recorded addresses after
        // the shell has been handed over.
        SetShell(shell);
        record = program + "/update.ini";
        connect();
    }
    void TearDown() override {
        // The watcher stops first, so it cannot look at dialogs while the settings below are being
        // undone. These are process-wide, and any left in place would reach later tests.
        watcher.stop();
        unsetenv("VELTA_PROGRAM_FOLDER");
        unsetenv("VELTA_PRODUCT_WEB_PAGE");
        SetLocalTimeSource(nullptr);
        SetSkinFolderForTests("");
        SetShell(nullptr);
    }
    void connect() {
        watcher.setInterval(10);
        // A manual check blocks in a modal loop, so the test cannot act on the dialog in sequence.
        // This timer keeps firing inside that loop, finds the dialog among the top-level widgets,
        // records it and answers it.
        QObject::connect(&watcher, &QTimer::timeout, [this] {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                auto* d = qobject_cast<CCheckingNewVersionDlg*>(w);
                if (d == nullptr || !d->isVisible()) continue;
                SeenDialog s;
                s.modal = d->isModal();
                s.text = d->GetItemText(CCheckingNewVersionDlg::kMessage);
                s.pictureKind = d->m_pictureKind;
                s.pictureShown = d->Picture().isVisible();
                s.animating = d->Picture().IsAnimating();
                s.upgradeShown = d->Item(CCheckingNewVersionDlg::kUpgrade)->isVisible();
                s.second = d->GetItemText(CCheckingNewVersionDlg::kSecond);
                // The same dialog is met on many ticks, so an entry is added only when modality or
                // text differs from the last one. A waiting dialog followed by its answer gives
                // two entries, however long each stays. Two equal dialogs in a row would merge, so
                // tests with several cases clear the list in between.
                if (seen.empty() || seen.back().modal != s.modal || seen.back().text != s.text) seen.push_back(s);
                // Only a modal dialog is answered. The waiting one is left alone, as the check
                // itself has to take it down.
                if (s.modal) {
                    // The answer is read on each tick, so a test must set it before it starts the
                    // check.
                    const int id = answer;
                    // The two buttons get real mouse clicks, which tests their wiring as well; any
                    // other id is sent as a plain command.
                    if (id == CCheckingNewVersionDlg::kUpgrade || id == CCheckingNewVersionDlg::kSecond) {
                        QTest::mouseClick(d->Item(id), Qt::LeftButton);
                    } else {
                        d->SendCommand(id);
                    }
                }
            }
        });
        watcher.start();
    }
    void Serve(int version, const std::string& link = "https://www.velta-recovery.example/download") {
        // In these tests 3200 counts as newer than the program and 3100 does not, so the number
        // chosen decides whether the upgrade question appears.
        WriteFileBytes(dir + "/www/update/version.ini", "Version=" + std::to_string(version) + "\nLink=" + link + "\n");
    }
    void UseServer(const LocalHttpServer& server) { setenv("VELTA_PRODUCT_WEB_PAGE", server.Base().c_str(), 1); }
    void UseDownServer() {
        // Nothing listens on a port that was just found free, so the connection is refused at once
        // and the failure needs no timeout.
        const std::string base = "http://127.0.0.1:" + std::to_string(LocalHttpServer::FreePort()) + "/";
        setenv("VELTA_PRODUCT_WEB_PAGE", base.c_str(), 1);
    }
    // The record as python writes it, with trailing bytes that must survive.
    void WriteRecord(int y, int mo, int d, int h, int mi, int s) {
        char cmd[512];
        // The format "<8H" packs eight little-endian 16-bit words, with weekday and milliseconds
        // as 0. Writing them from another program checks the layout independently of
        // EncodeUpdateRecord.
        std::snprintf(cmd, sizeof cmd,
                      "python3 -c 'import struct,sys; open(sys.argv[1],\"wb\").write(struct.pack(\"<8H\",%d,%d,0,%d,%d,%d,%d,0)+b\"TRAILING\")' '%s'",
                      y, mo, d, h, mi, s, record.c_str());
        ASSERT_EQ(RunShell(cmd), 0);
    }
    std::string NowRecord() const {
        // This yields the 16 record bytes alone; a test whose file held more has to append the
        // rest itself.
        const auto bytes = EncodeUpdateRecord(FixedNow());
        return std::string(bytes.begin(), bytes.end());
    }
    // The waiting dialog can come and go between two ticks, so most tests count the modal dialogs,
    // which stay until they are answered.
    std::vector<SeenDialog> Modal() const {
        std::vector<SeenDialog> out;
        for (const SeenDialog& s : seen) {
            if (s.modal) out.push_back(s);
        }
        return out;
    }

    std::string dir, program, record;
    std::shared_ptr<RecordingShell> shell;
    QTimer watcher;
    std::vector<SeenDialog> seen;
    // By default the second button is pressed, labelled Cancel or OK, which closes the dialog
    // without opening a link.
    int answer = CCheckingNewVersionDlg::kSecond;
};

TEST_F(NewVersionCheck, ARecordSixDaysAndTwentyThreeHoursOldMakesNoRequest) {
    // A newer version is on offer, so a check made by mistake would show up as a dialog as well as
    // a request.
    Serve(3200);
    LocalHttpServer server;
    ASSERT_TRUE(server.Start(dir));
    UseServer(server);
    // From 3 March 13:00 to 10 March 12:00 is 604800 - 3600 = 601200 seconds, one hour short of
    // the period.
    WriteRecord(2026, 3, 3, 13, 0, 0);
    const std::string before = Sha256File(record);
    CheckNewVersionAuto();
    // Nothing signals that a request was not made, so the event loop runs for a while to give a
    // wrong one time to arrive.
    QTest::qWait(200);
    EXPECT_EQ(server.Requests(), 0);
    EXPECT_EQ(Sha256File(record), before);
    EXPECT_TRUE(seen.empty());
}

TEST_F(NewVersionCheck, ExactlySevenDaysMakesOneRequestAndRewritesTheTimeOnly) {
    Serve(3200);
    LocalHttpServer server;
    ASSERT_TRUE(server.Start(dir));
    UseServer(server);
    // The difference is exactly 604800 seconds, so this pins the limit as inclusive.
    WriteRecord(2026, 3, 3, 12, 0, 0);
    CheckNewVersionAuto();
    EXPECT_TRUE(QTest::qWaitFor([&] { return server.Requests() == 1; }, 3000));
    // Only the first 16 bytes are replaced. Truncating the file on writing would lose the trailing
    // bytes and fail here.
    EXPECT_EQ(ReadFileBytes(record), NowRecord() + "TRAILING");
    EXPECT_EQ(ReadFileBytes(program + "/wwwupdate.ini").substr(0, 12), "Version=3200");
    // Newer: the upgrade question, at once modal.
    const std::vector<SeenDialog> modal = Modal();
    ASSERT_EQ(modal.size(), 1u);
    EXPECT_EQ(modal[0].text, LoadStr(218));
    EXPECT_EQ(modal[0].pictureKind, CCheckingNewVersionDlg::kUpgradePicture);
    EXPECT_TRUE(modal[0].pictureShown);
    EXPECT_TRUE(modal[0].upgradeShown);
    EXPECT_EQ(modal[0].second, "Cancel");
}

// While the program's files wait for a source, a due check reads the record, writes neither it nor the product
// information, and its time is written where the files are placed; a second check meanwhile sees that time.
TEST_F(NewVersionCheck, AHeldCheckIsWrittenOnlyWhereTheFilesArePlaced) {
    Serve(3100);
    LocalHttpServer server;
    ASSERT_TRUE(server.Start(dir));
    UseServer(server);
    WriteRecord(2026, 3, 3, 12, 0, 0);
    const std::string before = ReadFileBytes(record);
    // From here until PlaceOwnFiles the new time exists only in memory, so the second check must
    // consult that and not the old record on disk, which is still seven days old.
    velta::HoldOwnFiles();
    CheckNewVersionAuto();
    EXPECT_TRUE(QTest::qWaitFor([&] { return server.Requests() == 1; }, 3000));
    CheckNewVersionAuto();
    QTest::qWait(200);
    EXPECT_EQ(server.Requests(), 1) << "the held time counts";
    EXPECT_EQ(ReadFileBytes(record), before);
    EXPECT_FALSE(std::filesystem::exists(program + "/wwwupdate.ini"));
    const std::string runtime = dir + "/run";
    std::filesystem::create_directories(runtime);
    // The runtime folder has to be known before the files are placed, since it is where they go
    // when the program folder is ruled out.
    setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    // The callback tells which folders lie on the source. Answering true for the program folder
    // sends the files to the runtime folder.
    velta::PlaceOwnFiles([&](const std::string& folder) { return folder == program; });
    WriteHeldUpdateRecord();
    EXPECT_EQ(ReadFileBytes(record), before) << "the program folder lies on the source";
    // This is a new file, so it holds the 16 bytes without the trailing ones of the old record.
    EXPECT_EQ(ReadFileBytes(runtime + "/velta-recovery/update.ini"), NowRecord());
    // Held and placed files are process-wide state, so they are forgotten here or later tests
    // would write to this runtime folder.
    velta::ForgetOwnFilesForTests();
    unsetenv("XDG_RUNTIME_DIR");
}

TEST_F(NewVersionCheck, DueChecksOfAnOldVersionShowNothing) {
    Serve(3100);
    LocalHttpServer server;
    ASSERT_TRUE(server.Start(dir));
    UseServer(server);
    struct Case {
        const char* what;
        std::function<void()> prepare;
        bool due;
    };
    // A record that is absent, too short or not a real date makes the check due, so damage cannot
    // silence it for good. A time in the future gives a negative difference and is not due.
    const Case cases[] = {
        {"no record", [&] { std::filesystem::remove(record); }, true},
        {"a short record", [&] { WriteFileBytes(record, "short"); }, true},
        {"month 13", [&] { WriteRecord(2026, 13, 1, 0, 0, 0); }, true},
        {"year 1899", [&] { WriteRecord(1899, 3, 1, 0, 0, 0); }, true},
        {"a time in the future", [&] { WriteRecord(2026, 3, 20, 0, 0, 0); }, false},
        {"a year ago", [&] { WriteRecord(2025, 3, 10, 12, 0, 0); }, true},
    };
    // One server serves all the cases, so this is a running total: a due case raises it by one,
    // the others must leave it as it was.
    int requests = 0;
    for (const Case& c : cases) {
        c.prepare();
        CheckNewVersionAuto();
        if (c.due) {
            ++requests;
            EXPECT_TRUE(QTest::qWaitFor([&] { return server.Requests() == requests; }, 3000)) << c.what;
            // Only the first 16 bytes are compared, as some cases start from a file with trailing
            // bytes and others from none.
            EXPECT_EQ(ReadFileBytes(record).substr(0, 16), NowRecord()) << c.what;
        } else {
            QTest::qWait(100);
            EXPECT_EQ(server.Requests(), requests) << c.what;
        }
    }
    EXPECT_TRUE(seen.empty()) << "3100 is not newer than 3100";
}

TEST_F(NewVersionCheck, ARecordThatIsALinkIsNotFollowed) {
    Serve(3100);
    LocalHttpServer server;
    ASSERT_TRUE(server.Start(dir));
    UseServer(server);
    WriteFileBytes(dir + "/elsewhere", "do not touch");
    // The record's name now leads to another file, and writing through it would destroy that
    // file's content.
    std::filesystem::create_symlink(dir + "/elsewhere", record);
    CheckNewVersionAuto();
    EXPECT_EQ(ReadFileBytes(dir + "/elsewhere"), "do not touch");
    EXPECT_TRUE(QTest::qWaitFor([&] { return server.Requests() == 1; }, 3000)) << "the check runs unrecorded";
}

// A manual check restarts the period and answers in one modal dialog with the information picture: the failure
// when the server is down, the latest version with OK.
TEST_F(NewVersionCheck, ManualCheckRestartsThePeriodAndSaysWhatItFound) {
    struct Case {
        const char* what;
        bool serverUp;
        const char* text;
        const char* second;
    };
    const Case cases[] = {
        {"server down", false, "Detecting failure! Please make sure internet connection is stable.", "Cancel"},
        {"latest version", true, "The current version is the latest.", "OK"},
    };
    Serve(3100);
    for (const Case& c : cases) {
        seen.clear();
        // This record is one day old, so an automatic check would not be due; the manual one must
        // run regardless.
        WriteRecord(2026, 3, 9, 12, 0, 0);
        LocalHttpServer server;
        if (c.serverUp) {
            ASSERT_TRUE(server.Start(dir)) << c.what;
            UseServer(server);
        } else {
            UseDownServer();
        }
        // The call returns only once the watcher has answered the dialog, so the record and the
        // seen dialogs can be checked straight away.
        CheckNewVersionManual();
        EXPECT_EQ(ReadFileBytes(record), NowRecord() + "TRAILING") << c.what << ": the period starts again";
        const std::vector<SeenDialog> modal = Modal();
        ASSERT_EQ(modal.size(), 1u) << c.what;
        EXPECT_EQ(modal[0].text, c.text) << c.what;
        EXPECT_EQ(modal[0].pictureKind, CCheckingNewVersionDlg::kInformation) << c.what;
        EXPECT_TRUE(modal[0].pictureShown) << c.what;
        EXPECT_FALSE(modal[0].upgradeShown) << c.what;
        EXPECT_EQ(modal[0].second, c.second) << c.what;
    }
}

TEST_F(NewVersionCheck, TheWaitingDialogAnimatesWhileTheDownloadRunsAndTheTimeoutEndsIt) {
    QTcpServer silent;  // accepts and never answers
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost, 0));
    const std::string base = "http://127.0.0.1:" + std::to_string(silent.serverPort()) + "/";
    setenv("VELTA_PRODUCT_WEB_PAGE", base.c_str(), 1);
    CAutoUpdate& update = GetAutoUpdateInstance();
    // The update object is shared by the whole process, so its timeout is saved and put back
    // before the first ASSERT, which could leave the test early.
    const int timeout = update.TimeoutMs();
    // 400 ms spans about forty watcher ticks, long enough to catch the waiting dialog while
    // keeping the test short.
    update.SetTimeoutMs(400);
    CheckNewVersionManual();
    update.SetTimeoutMs(timeout);
    // Exactly two entries, in order: the waiting dialog without modality, then the modal one once
    // the time has run out.
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_FALSE(seen[0].modal);
    EXPECT_EQ(seen[0].text, "Checking the new version, please wait...");
    EXPECT_EQ(seen[0].pictureKind, CCheckingNewVersionDlg::kWaiting);
    EXPECT_TRUE(seen[0].animating) << "waitupgrade.gif plays";
    EXPECT_FALSE(seen[0].upgradeShown);
    EXPECT_TRUE(seen[1].modal);
    EXPECT_EQ(seen[1].text, LoadStr(217));
}

TEST_F(NewVersionCheck, UpgradeOpensOnlyAWebLink) {
    struct Case {
        const char* link;
        bool opened;
    };
    const Case cases[] = {
        {"https://www.velta-recovery.example/download", true},
        {"http://127.0.0.1/setup", true},
        {"file:///bin/sh", false},
        {"/bin/sh", false},
        {"javascript:alert(1)", false},
    };
    // The watcher now presses Upgrade, the button that leads to the link.
    answer = CCheckingNewVersionDlg::kUpgrade;
    for (const Case& c : cases) {
        Serve(3200, c.link);
        LocalHttpServer server;
        ASSERT_TRUE(server.Start(dir));
        UseServer(server);
        shell->urls.clear();
        seen.clear();
        CheckNewVersionManual();
        const std::vector<SeenDialog> modal = Modal();
        ASSERT_EQ(modal.size(), 1u) << c.link;
        // A link of another kind does not suppress the question or its button; only the opening is
        // held back.
        EXPECT_EQ(modal[0].text, LoadStr(218)) << c.link;
        EXPECT_TRUE(modal[0].upgradeShown) << c.link;
        if (c.opened) EXPECT_EQ(shell->urls, std::vector<std::string>{c.link}) << c.link;
        else EXPECT_TRUE(shell->urls.empty()) << c.link;
    }
}

TEST_F(NewVersionCheck, TheDialogLaysOutByItsOffsets) {
    CCheckingNewVersionDlg dlg;
    dlg.m_message = "message";
    // 7 lies outside the known kinds 0 to 2, so the picture stays hidden, yet its place is still
    // computed and checked below.
    dlg.m_pictureKind = 7;  // no picture
    dlg.m_textOffset = 19;
    dlg.m_pictureOffset = 5;
    dlg.m_showUpgrade = 1;
    dlg.m_secondIsCancel = 0;
    // The layout is read from inside the modal loop, when the dialog has its final size. Ending it
    // with IDCANCEL also gives DoModal a result to check.
    QTimer::singleShot(0, &dlg, [&] {
        const int w = dlg.width();
        const int h = dlg.height();
        EXPECT_EQ(dlg.size(), QSize(464, 247)) << "206 x 104 dialog units of Arial 12";
        // At 464 by 247 the message is 324 wide and 247 - 19 - 123 = 105 high, so a larger text
        // offset moves it down and shortens it by the same amount. The buttons start at x 264 and
        // 364 and end at 209 + 28 = 237, ten above the bottom.
        EXPECT_EQ(dlg.Item(CCheckingNewVersionDlg::kMessage)->geometry(), QRect(120, 84, w - 140, h - 19 - 123));
        EXPECT_EQ(dlg.Picture().geometry(), QRect(23, 70, 75, 75));
        EXPECT_FALSE(dlg.Picture().isVisible());
        EXPECT_EQ(dlg.Item(CCheckingNewVersionDlg::kUpgrade)->geometry(), QRect(w - 200, h - 38, 80, 28));
        EXPECT_EQ(dlg.Item(CCheckingNewVersionDlg::kSecond)->geometry(), QRect(w - 100, h - 38, 80, 28));
        EXPECT_EQ(dlg.GetItemText(CCheckingNewVersionDlg::kSecond), "OK");
        EXPECT_EQ(dlg.Item(CCheckingNewVersionDlg::kClose)->geometry().topLeft(), QPoint(w - 25, 4));
        EXPECT_FALSE(dlg.mask().contains(QPoint(0, 0))) << "rounded corners";
        dlg.EndDialog(IDCANCEL);
    });
    // The dialog is of the very class the watcher looks for, and it would press the second button
    // before the checks had their say.
    watcher.stop();
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_EQ(CCheckingNewVersionDlg::PictureFile(0), "waitupgrade.gif");
    EXPECT_EQ(CCheckingNewVersionDlg::PictureFile(1), "upupgrade.bmp");
    EXPECT_EQ(CCheckingNewVersionDlg::PictureFile(2), "infoupgrade.bmp");
    // A kind without a picture gives an empty name and no error.
    EXPECT_EQ(CCheckingNewVersionDlg::PictureFile(3), "");
}

}  // namespace
