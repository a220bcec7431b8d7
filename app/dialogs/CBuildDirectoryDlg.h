// The progress window of the staged engine jobs (tree builds, scan-state saves and restores, text indexing): one
// step text, a bar, the elapsed time and a Cancel that asks first. Its operations may be called from the job's
// worker thread: they touch no widget there, they store the state and ask the window thread to show it.
#pragma once

#include <QImage>
#include <atomic>
#include <functional>
#include <mutex>
#include <string>

#include "app/controls/CButtonPlus.h"
#include "app/dialogs/ProgressTexts.h"
#include "platform/ui/DialogBase.h"
#include "platform/ui/ProgressCtrl.h"
#include "platform/ui/UiThread.h"
#include "res/dialogs/Dlg135BuildDirectory.h"

class CBuildDirectoryDlg : public velta::ui::DialogBase {
    Q_OBJECT
public:
    static constexpr int kTemplate = velta::res::build_directory::kId;
    static constexpr int kPreviewTemplate = velta::res::build_directory::kPreviewId;
    static constexpr int kProgress = velta::res::build_directory::kProgress;
    static constexpr int kStepText = velta::res::build_directory::kStepText;
    static constexpr int kElapsed = velta::res::build_directory::kElapsed;
    static constexpr int kRemaining = velta::res::build_directory::kRemaining;
    static constexpr int kRefreshMs = 500;
    static constexpr int kTimerId = 1;

    // Template 135, or kPreviewTemplate for the text preview (no Cancel).
    explicit CBuildDirectoryDlg(int templateId = kTemplate);
    ~CBuildDirectoryDlg() override;

    // A stage: the bar restarts at 0 of total and the elapsed time at "00:00:00"; the text goes to the log.
    int BeginStep(const char* text, int total);
    // Fills the bar to the end of its range.
    int EndStep();
    // 0 to go on, -1 once cancelled (then without pumping); pumps and refreshes the texts every 500 ms or more.
    int Poll();

    // The bar operations of the callback, each followed by Poll.
    int Advance(int n);
    int SetPos(int position);

    // A job that must not be cancelled: Cancel does nothing (owners also hide the button).
    void SetCancelBlocked(bool blocked) { m_cancelBlocked.store(blocked); }
    bool IsCancelled() const { return m_cancelled.load(); }

    // What Poll runs to keep windows alive; tests count it.
    void SetPump(std::function<void()> pump) { m_pump = std::move(pump); }

    // The shown state, for owners and tests.
    velta::ui::ProgressCtrl& Bar() { return m_progress; }
    std::string StepText() const;
    std::string ElapsedShown() const;

protected:
    bool OnInitDialog() override;
    bool OnCommand(int id) override;
    void OnTimer(int id) override;
    void OnEraseBackground(QPainter& painter) override;

private:
    // Under the lock: new texts when more than 500 ms passed since the last refresh.
    void RefreshTextsIfDue();
    // The window thread copies the stored state into the controls; from a worker this is asked for.
    void Changed();
    void ShowState();

    mutable std::mutex m_lock;
    BarState m_bar;
    std::string m_stepText;
    std::string m_elapsedText = "00:00:00";
    std::string m_remainingText;
    std::atomic<uint32_t> m_start{0};
    std::atomic<uint32_t> m_lastRefresh{0};
    std::atomic<bool> m_cancelled{false};
    std::atomic<bool> m_cancelBlocked{false};
    std::function<void()> m_pump;
    velta::ui::ProgressCtrl m_progress;
    CButtonPlus m_cancel;
    QImage m_background;
    QImage m_titleImage;
    velta::ui::CoalescedUpdate m_update;
};
