// Crash handling: signals end in a dump; an allocation failure is reported, shown on the user-interface thread, ended.
#include "CrashExceptionFilter.h"

#include <QApplication>
#include <QMetaObject>
#include <atomic>
#include <chrono>
#include <thread>
#include <unistd.h>

#include "app/ProductInfo.h"
#include "app/dialogs/CMessageBoxDlg.h"
#include "engine/model/CScanSettings.h"
#include "platform/CrashHook.h"
#include "platform/CrashReport.h"
#include "platform/Log.h"
#include "platform/ProgramFolder.h"
#include "platform/ui/Resources.h"
#include "platform/ui/UiThread.h"

namespace {

constexpr int kRawOnMessage = 401;
constexpr int kRawOffMessage = 402;
// A user-interface thread that does not take the message in this time is stuck: end without it. One that took it
// but never comes back (its own allocation failed meanwhile) is given up on after the longer wait.
constexpr auto kUiStartTimeout = std::chrono::seconds(5);
constexpr auto kUiAnswerTimeout = std::chrono::minutes(10);

std::atomic_flag g_inFailure = ATOMIC_FLAG_INIT;

void ShowOutOfMemoryMessage(int messageId) {
    CMessageBoxDlg box;
    ShowMessageBox(MB_WARNING_ICON, MB_BUTTON_OK, box, nullptr, velta::ui::LoadStr(messageId), 0);
}

// Widgets live on the user-interface thread only: a worker hands the message over and waits for the answer.
void ShowOnUiThread(int messageId) {
    if (QCoreApplication::instance() == nullptr) return;
    if (velta::ui::IsUiThread()) {
        ShowOutOfMemoryMessage(messageId);
        return;
    }
    auto started = std::make_shared<std::atomic<bool>>(false);
    auto done = std::make_shared<std::atomic<bool>>(false);
    QMetaObject::invokeMethod(
        qApp,
        [started, done, messageId] {
            started->store(true);
            ShowOutOfMemoryMessage(messageId);
            done->store(true);
        },
        Qt::QueuedConnection);
    const auto asked = std::chrono::steady_clock::now();
    while (!done->load()) {
        const auto waited = std::chrono::steady_clock::now() - asked;
        if ((!started->load() && waited > kUiStartTimeout) || waited > kUiAnswerTimeout) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

void OnProcessException(uint32_t code) {
    if (g_inFailure.test_and_set()) return;
    if (code != velta::kOutOfMemoryException) return;
    const bool recoverRaw = GetScanSettings()->recoverRaw != 0;
    velta::WriteCrashReport(0, code, reinterpret_cast<uintptr_t>(__builtin_return_address(0)));
    DebugTrace("____---heventName%s", OutOfMemoryEventName(recoverRaw));
    ShowOnUiThread(OutOfMemoryMessageId(recoverRaw));
    LogInfo("Velta Recovery ends after an allocation failure (exit code %d).", kOutOfMemoryExitCode);
    _exit(kOutOfMemoryExitCode);
}

}  // namespace

int OutOfMemoryMessageId(bool recoverRaw) { return recoverRaw ? kRawOnMessage : kRawOffMessage; }

const char* OutOfMemoryEventName(bool recoverRaw) { return recoverRaw ? kMemoryCrashEventName : kCrashEventName; }

void InstallCrashExceptionFilter() {
    velta::InstallCrashReporter({velta::PreSourceReportFolder(), kProductVersionLine, kCrashEventName});
    velta::SetCrashHook(OnProcessException);
}
