// The deep search's progress window and its callback: a bar of at most 1000 steps, the elapsed time, an estimate,
// eight evidence counters that can be folded away, and a Cancel that asks first. The search calls it on its
// worker: the callbacks store the state (counters under a small lock) and ask the window thread to show it.
#pragma once

#include <QImage>
#include <QRect>
#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>

#include "app/controls/CButtonPlus.h"
#include "app/dialogs/CollapsibleDetails.h"
#include "engine/model/EngineCallbacks.h"
#include "engine/search/SearchStats.h"
#include "platform/ui/DialogBase.h"
#include "platform/ui/MainWindow.h"
#include "platform/ui/ProgressCtrl.h"
#include "platform/ui/UiThread.h"
#include "res/dialogs/Dlg129IntelligentSearch.h"

class CIntelligentSearchController;

class CIntelligentSearchingDialog : public velta::ui::DialogBase, public IIntelligentSearchCallback {
    Q_OBJECT
public:
    static constexpr int kTemplate = velta::res::intelligent_search::kId;
    static constexpr int kThrottleMs = 300;
    static constexpr int kTimerId = 1;

    explicit CIntelligentSearchingDialog(QWidget* parent = nullptr);
    ~CIntelligentSearchingDialog() override;

    // The owner's whole sequence: lock the main window, show, search, end, unlock. False when the search could
    // not start.
    bool Run(CIntelligentSearchController* search);

    // IIntelligentSearchCallback, from the search's worker.
    void SetProgress(uint64_t position) override;
    void SetRange(uint64_t first, uint64_t last) override;
    bool IsCancelled() override { return m_cancelled.load(); }
    void PumpMessages() override;
    void GetStats(SearchStats* out) override;
    void SetStats(const SearchStats* in) override;

    // Gives the main window back and raises it; the window itself goes with the object.
    void DestroyWindow();

    // One tick of the 1000 ms timer: the elapsed time counts ticks.
    void OnElapsedTick();
    uint64_t Scale() const { return m_scale.load(); }
    // The two throttle stamps are process-wide; tests start each case afresh.
    static void ResetThrottlesForTests();

protected:
    // The one place the search starts: the pass on its worker while this thread waits in its event loop.
    virtual bool RunSearch(CIntelligentSearchController* search);

    bool OnInitDialog() override;
    bool OnCommand(int id) override;
    void OnTimer(int id) override;
    void OnEraseBackground(QPainter& painter) override;

private:
    void Changed();
    void ShowState();
    void ShowDetails(bool shown);
    void LayoutWindow();

    mutable std::mutex m_lock;
    SearchStats m_stats;
    int64_t m_counters[kShownSearchCounters] = {};
    std::string m_elapsedText = "00:00:00";
    std::string m_remainingText;
    int m_barMax = 0;
    int m_barPos = 0;
    int64_t m_estimatorMax = 0;
    int64_t m_remainingMs = 0;
    bool m_estimateShown = false;
    std::atomic<uint32_t> m_start{0};
    std::atomic<uint64_t> m_scale{1};
    std::atomic<bool> m_cancelled{false};
    int m_hours = 0;
    int m_minutes = 0;
    int m_seconds = 0;
    CollapsibleDetails m_details;
    velta::ui::ProgressCtrl m_progress;
    CButtonPlus m_cancel;
    CButtonPlus m_expand;
    CButtonPlus m_collapse;
    QImage m_background;
    QImage m_titleImage;
    std::optional<velta::ui::MainWindowLock> m_mainLocked;
    velta::ui::CoalescedUpdate m_update;
};
