// The lost-partition search's progress window and its callback: a bar stepped once a cylinder start, the elapsed
// and remaining times, a Cancel that asks first, and a copy of every partition the search reports. The search
// calls it on its worker: the callbacks store the state under a small lock and ask the window thread to show it.
#pragma once

#include <QImage>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "app/controls/CButtonPlus.h"
#include "app/dialogs/ProgressTexts.h"
#include "engine/model/EngineCallbacks.h"
#include "engine/search/FoundPartition.h"
#include "platform/ui/DialogBase.h"
#include "platform/ui/MainWindow.h"
#include "platform/ui/ProgressCtrl.h"
#include "platform/ui/UiThread.h"
#include "res/dialogs/Dlg222LostPartitionSearch.h"

class LostPartitionSearcher;

class CLostPartitionSearchingDialog : public velta::ui::DialogBase, public IPartitionSearchCallback {
    Q_OBJECT
public:
    static constexpr int kTemplate = velta::res::lost_partition_search::kId;
    static constexpr int kProgress = velta::res::lost_partition_search::kProgress;
    static constexpr int kElapsed = velta::res::lost_partition_search::kElapsed;
    static constexpr int kRemaining = velta::res::lost_partition_search::kRemaining;
    static constexpr int kTimerId = 1;
    static constexpr int kTickMs = 300;

    explicit CLostPartitionSearchingDialog(QWidget* parent = nullptr);
    // Frees the records still held and the windows never handed over.
    ~CLostPartitionSearchingDialog() override;

    // The owner's whole sequence: lock the main window, show, search, end, unlock. False when the search could
    // not start (or a search already runs here). The found partitions stay here until CopyFoundPartitions.
    bool Run(LostPartitionSearcher* search);

    // Appends a copy of every collected record, in the order found. The windows go with the copies: the caller
    // owns them from then on, this dialog no longer frees them, and a later call hands out records without one.
    void CopyFoundPartitions(std::vector<FoundPartitionPtr>& out);
    size_t FoundCount() const;

    // IPartitionSearchCallback, from the search's worker.
    void PumpMessages() override;
    void StepIt() override;
    bool IsCancelled() override { return m_cancelled.load(); }
    void SetStep(uint64_t step) override;
    // One step whatever n is: the search counts cylinder starts.
    void DeltaPos(uint64_t n) override;
    void SetRange(uint64_t first, uint64_t last) override;
    void SetPos(uint64_t position) override;
    void Reserved(uint32_t) override {}
    // Keeps a copy of the record and takes over its window.
    void AddFoundPartition(const FoundPartition* found) override;

    // One tick of the 300 ms timer: the clock counts ticks, not wall time.
    void OnClockTick();
    // What PumpMessages runs to keep windows alive; tests count it.
    void SetPump(std::function<void()> pump) { m_pump = std::move(pump); }
    velta::ui::ProgressCtrl& Bar() { return m_progress; }
    uint64_t DoneCount() const;

protected:
    // The one place the search starts: the walk on its worker while this thread waits in its event loop.
    virtual bool RunSearch(LostPartitionSearcher* search);

    bool OnInitDialog() override;
    bool OnCommand(int id) override;
    void OnTimer(int id) override;
    void OnEraseBackground(QPainter& painter) override;

private:
    // Under the lock: the texts of the clock, the done count and the range end.
    void UpdateTimeTexts();
    void Changed();
    void ShowState();

    mutable std::mutex m_lock;
    BarState m_bar;
    uint64_t m_clockMs = 0;
    uint64_t m_startMs = 0;
    uint64_t m_rangeEnd = 0;
    uint64_t m_done = 0;
    std::string m_elapsedText = "00:00:00";
    std::string m_remainingText = "00:00:00";
    std::vector<FoundPartitionPtr> m_found;
    std::atomic<bool> m_cancelled{false};
    // Set while the cancel question is open and for good after a confirmed cancel; the remaining time stands then.
    std::atomic<bool> m_confirming{false};
    bool m_running = false;
    std::function<void()> m_pump;
    velta::ui::ProgressCtrl m_progress;
    CButtonPlus m_cancel;
    QImage m_background;
    QImage m_titleImage;
    std::optional<velta::ui::MainWindowLock> m_mainLocked;
    velta::ui::CoalescedUpdate m_update;
};
