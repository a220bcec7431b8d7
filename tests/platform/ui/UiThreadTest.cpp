// Waiting for workers: a local event loop that keeps timers and buttons alive, pumps, and coalesced updates.
#include <QKeyEvent>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <ctime>
#include <gtest/gtest.h>
#include <thread>

#include "platform/ui/DialogBase.h"
#include "platform/ui/UiThread.h"

using namespace velta::ui;
using namespace std::chrono_literals;

namespace {

const DlgTemplate kProgressTemplate{222, QSize(200, 60), "MS Shell Dlg", 8, kDlgPopup,
                                    {{IDCANCEL, CtlKind::Button, "Cancel", QRect(70, 30, 60, 20), 0}}};

class WaitDlg : public DialogBase {
public:
    WaitDlg() : DialogBase(kProgressTemplate) {}
    std::atomic<bool> cancelled{false};
    int ticks = 0;

protected:
    void OnCancel() override { cancelled = true; }
    void OnTimer(int) override {
        // The user presses Cancel once the bar has moved a few times.
        if (++ticks == 20) QTest::mouseClick(Item(IDCANCEL), Qt::LeftButton);
    }
};

double ThreadCpuSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

}  // namespace

TEST(WaitForWorker, KeepsTheWindowAliveWithoutSpinning) {
    WaitDlg dlg;
    ASSERT_TRUE(dlg.Create());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
    QCoreApplication::processEvents();
    ASSERT_TRUE(dlg.SetTimer(1, 100));
    const auto wallStart = std::chrono::steady_clock::now();
    const double cpuStart = ThreadCpuSeconds();
    int workerSteps = 0;
    WaitForWorker([&] {
        // A job of up to five seconds (two when cancelled as planned) that stops when the user cancels.
        for (; workerSteps < 250 && !dlg.cancelled; ++workerSteps) std::this_thread::sleep_for(20ms);
    });
    const double cpu = ThreadCpuSeconds() - cpuStart;
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
    EXPECT_TRUE(dlg.cancelled);
    EXPECT_GE(dlg.ticks, 20);
    EXPECT_LT(workerSteps, 250);
    EXPECT_GT(wall, 1.9);
    // A spinning wait would burn about as much CPU as wall time.
    EXPECT_LT(cpu, wall * 0.3) << "cpu " << cpu << " s over " << wall << " s";
}

TEST(WaitForWorker, AJobThatEndsAtOnceDoesNotHang) {
    int runs = 0;
    for (int i = 0; i < 20; ++i) WaitForWorker([&] { ++runs; });
    EXPECT_EQ(runs, 20);
}

TEST(CoalescedUpdate, ManyRequestsFromAWorkerBecomeFewRefreshesOfTheLatestFigures) {
    QObject target;
    std::atomic<int> figure{0};
    int refreshes = 0;
    int seen = -1;
    CoalescedUpdate update(&target, [&] {
        ++refreshes;
        seen = figure.load();
    });
    WaitForWorker([&] {
        for (int i = 1; i <= 10000; ++i) {
            figure = i;
            update.Request();
        }
    });
    QCoreApplication::processEvents();
    EXPECT_GE(refreshes, 1);
    EXPECT_LT(refreshes, 10000);
    EXPECT_EQ(seen, 10000);
    EXPECT_FALSE(update.Pending());
}

TEST(PumpMessages, OnAWorkerDoesNothingAndOnTheUiThreadDropsEnterAndEscape) {
    WaitDlg dlg;
    ASSERT_TRUE(dlg.Create());
    int delivered = 0;
    QObject probe;
    QTimer::singleShot(0, &probe, [&] { ++delivered; });
    int workerResult = -1;
    std::thread worker([&] { workerResult = PumpMessages(); });
    worker.join();
    EXPECT_EQ(workerResult, 0);
    EXPECT_EQ(delivered, 0);  // the user-interface thread's events stay where they are

    QCoreApplication::postEvent(dlg.Item(IDCANCEL), new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
    QCoreApplication::postEvent(&dlg, new QKeyEvent(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier));
    EXPECT_EQ(PumpMessages(), 0);
    EXPECT_EQ(delivered, 1);
    EXPECT_FALSE(dlg.cancelled);
}
