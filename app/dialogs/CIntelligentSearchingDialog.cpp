// Deep-search progress: the counters are copied under a lock, the flags are atomics, and only the window thread
// writes to the controls.
#include "CIntelligentSearchingDialog.h"

#include <QPainter>
#include <cstdio>

#include "app/UiHelpers.h"
#include "app/dialogs/CMessageBoxDlg.h"
#include "app/dialogs/ProgressTexts.h"
#include "engine/search/CIntelligentSearchController.h"
#include "platform/ui/Resources.h"
#include "platform/ui/UiClock.h"
#include "platform/ui/Window.h"
#include "res/Dialogs.h"

using namespace velta::ui;
namespace ids = velta::res::intelligent_search;

namespace {

// The process-wide stamps of the two throttles; 0 stands for "not yet taken".
std::atomic<uint64_t> g_progressStamp{0};
std::atomic<uint64_t> g_statsStamp{0};
// Bit 32 lies above the 32-bit tick count, so a stamp taken at tick 0 still differs from "not yet
// taken". Tick 5 is stored as 4294967301, and casting to uint32_t gives 5 back.
constexpr uint64_t kTaken = uint64_t{1} << 32;

// True when more than kThrottleMs passed since the stamp; the very first call only takes the stamp.
bool ThrottleDue(std::atomic<uint64_t>& stamp, uint32_t now) {
    const uint64_t s = stamp.load();
    if (s == 0) {
        stamp.store(kTaken | now);
        return false;
    }
    // The stamp is only read here; a caller that goes ahead must store the new one itself.
    // Unsigned subtraction keeps the interval right across a tick wrap.
    return now - static_cast<uint32_t>(s) > static_cast<uint32_t>(CIntelligentSearchingDialog::kThrottleMs);
}

// Shows the low 32 bits as a signed number, so 4294967301 appears as 5.
std::string CounterText(int64_t v) { return std::to_string(static_cast<int32_t>(static_cast<uint32_t>(v))); }

}  // namespace

CIntelligentSearchingDialog::CIntelligentSearchingDialog(QWidget* parent)
    : DialogBase(velta::res::DialogTemplate(kTemplate), parent),
      m_cancel(kCancelBitmaps[0], kCancelBitmaps[1], kCancelBitmaps[2], kCancelBitmaps[3]),
      m_expand(kExpandBitmap, kExpandBitmap, kExpandBitmap, kExpandBitmap),
      m_collapse(kCollapseBitmap, 0, 0, 0),
      m_background(LoadSkinImage("mainbg2.png")),
      m_titleImage(LoadSkinImage("titlebk2.png")),
      m_update(this, [this] { ShowState(); }) {
    BindControl(ids::kProgress, &m_progress);
    BindControl(IDCANCEL, &m_cancel);
    BindControl(ids::kExpand, &m_expand);
    BindControl(ids::kCollapse, &m_collapse);
    SetDragByTitleBand(true);
    SetSwallowEnterEscape(true);
    m_start = GetTickCount();
    m_remainingText = LoadStr(kStrCalculating);  // until the first estimate
}

// The base version is named explicitly because this class's own DestroyWindow only resets
// m_mainLocked and brings the owner forward; it does not call the base.
CIntelligentSearchingDialog::~CIntelligentSearchingDialog() {
    m_mainLocked.reset();
    DialogBase::DestroyWindow();
}

void CIntelligentSearchingDialog::ResetThrottlesForTests() {
    g_progressStamp.store(0);
    g_statsStamp.store(0);
}

// Holds m_mainLocked from before the window is created until after EndDialog, so the whole search
// runs inside that span. The result is what RunSearch returned, not whether the user cancelled.
// DestroyWindow and the destructor may reset the optional too, which is harmless when it is
// already empty.
bool CIntelligentSearchingDialog::Run(CIntelligentSearchController* search) {
    m_mainLocked.emplace();
    Create();
    const bool started = RunSearch(search);
    EndDialog(0);
    m_mainLocked.reset();
    return started;
}

bool CIntelligentSearchingDialog::RunSearch(CIntelligentSearchController* search) {
    return RunIntelligentSearch(this, search, WaitForWorker);
}

bool CIntelligentSearchingDialog::OnInitDialog() {
    DialogBase::OnInitDialog();
    SetRoundRegion(this, 5, 5);
    m_expand.hide();
    m_progress.SetBarColor(kProgressBarColor);
    m_progress.SetBkColor(kProgressBkColor);
    // Must precede LayoutWindow and the expand and collapse commands, which all work through
    // m_details.
    m_details.Capture(this, &m_progress, &m_cancel);
    ShowDetails(true);
    LayoutWindow();
    QWidget* owner = parentWidget() != nullptr ? parentWidget()->window() : MainWnd();
    if (owner != nullptr && owner != this && owner->isVisible()) move(owner->frameGeometry().center() - rect().center());
    if (!SetTimer(kTimerId, 1000)) {
        CMessageBoxDlg box;
        ShowMessageBox(MB_INFORMATION_ICON, MB_BUTTON_OK, box, nullptr, LoadStr(kStrTimerFailed), 0);
        DestroyWindow();
    }
    ShowState();
    return true;
}

void CIntelligentSearchingDialog::DestroyWindow() {
    m_mainLocked.reset();
    if (QWidget* owner = parentWidget() != nullptr ? parentWidget()->window() : MainWnd()) {
        owner->raise();
        owner->activateWindow();
    }
}

// Maps the span onto an int bar range by dividing it by a scale, which SetProgress later applies
// to positions as well. With a scale of 4, a span of 1000 gives a bar maximum of 250. If last is
// not above first, the maximum is 0. The start time is reset so that estimates measure this range
// only.
void CIntelligentSearchingDialog::SetRange(uint64_t first, uint64_t last) {
    const int64_t span = static_cast<int64_t>(last - first);
    const uint64_t scale = CalcProgressScale(span);
    m_scale = scale;
    {
        std::lock_guard<std::mutex> hold(m_lock);
        m_barMax = span > 0 ? static_cast<int>(static_cast<uint64_t>(span) / scale) : 0;
        m_barPos = 0;
        m_estimatorMax = m_barMax;
    }
    m_start = GetTickCount();
    Changed();
}

void CIntelligentSearchingDialog::SetProgress(uint64_t position) {
    const uint32_t now = GetTickCount();
    // A position that comes too soon is dropped, not stored; a later call brings a newer one. The
    // stamp is process-wide, so a new dialog continues the interval of the previous one.
    if (!ThrottleDue(g_progressStamp, now)) return;
    g_progressStamp.store(kTaken | now);
    const uint64_t scaled = position / m_scale.load();
    {
        std::lock_guard<std::mutex> hold(m_lock);
        // The bar is held at its maximum: a scaled position of 260 in a range of 250 shows 250.
        // The estimate below gets the unclamped value.
        m_barPos = static_cast<int>(std::min<uint64_t>(scaled, static_cast<uint64_t>(m_barMax)));
        const int64_t estimate = EstimateRemainingMs(m_estimatorMax, static_cast<int64_t>(scaled), now - m_start.load());
        // A negative estimate means no new value, so the previous one stays.
        if (estimate >= 0) m_remainingMs = estimate;
        const int64_t seconds = m_remainingMs / 1000;
        // For 3725000 ms, seconds is 3725, which splits into h = 1, m = 2 and s = 5.
        const int64_t h = m_remainingMs / 3600000;
        const int m = static_cast<int>(seconds / 60 % 60);
        const int s = static_cast<int>(seconds % 60);
        // The calculating text can appear only before the first non-zero estimate; after that, a
        // remaining time of zero is shown as a time.
        if (h == 0 && m == 0 && s == 0 && !m_estimateShown) {
            m_remainingText = LoadStr(kStrCalculating);
        } else {
            m_remainingText = HmsShortText(static_cast<int>(std::min<int64_t>(h, INT32_MAX)), m, s);
            m_estimateShown = true;
        }
    }
    Changed();
}

void CIntelligentSearchingDialog::PumpMessages() { velta::ui::PumpMessages(); }

void CIntelligentSearchingDialog::GetStats(SearchStats* out) {
    if (out == nullptr) return;
    std::lock_guard<std::mutex> hold(m_lock);
    *out = m_stats;
}

void CIntelligentSearchingDialog::SetStats(const SearchStats* in) {
    if (in == nullptr) return;
    {
        std::lock_guard<std::mutex> hold(m_lock);
        m_stats = *in;
        // Counters are stored before the throttle check, so GetStats sees the latest values even
        // when the display is not refreshed.
        for (int i = 0; i < kShownSearchCounters; ++i) m_counters[i] = in->counters[i];
    }
    const uint32_t now = GetTickCount();
    if (!ThrottleDue(g_statsStamp, now)) return;
    Changed();
    PumpMessages();
    // Uses the tick read before pumping, so time spent in PumpMessages counts towards the next
    // interval.
    g_statsStamp.store(kTaken | now);
}

void CIntelligentSearchingDialog::OnElapsedTick() {
    // Elapsed time is counted in timer ticks with carry: 0:59:59 becomes 1:00:00. The three
    // counters need no lock here; only the finished text is shared.
    if (++m_seconds == 60) {
        m_seconds = 0;
        if (++m_minutes == 60) {
            m_minutes = 0;
            ++m_hours;
        }
    }
    {
        std::lock_guard<std::mutex> hold(m_lock);
        m_elapsedText = HmsShortText(m_hours, m_minutes, m_seconds);
    }
    ShowState();
}

void CIntelligentSearchingDialog::OnTimer(int id) {
    if (id == kTimerId) OnElapsedTick();
}

void CIntelligentSearchingDialog::Changed() {
    if (IsUiThread()) ShowState();
    else m_update.Request();
}

void CIntelligentSearchingDialog::ShowState() {
    // Updates that arrive before the window exists stay in the members until OnInitDialog calls
    // this.
    if (!IsCreated()) return;
    int64_t counters[kShownSearchCounters];
    std::string elapsed, remaining;
    int barMax = 0, barPos = 0;
    {
        std::lock_guard<std::mutex> hold(m_lock);
        // Only copying happens under the lock; the control updates below run without it and so do
        // not hold up SetStats or SetProgress.
        std::copy(std::begin(m_counters), std::end(m_counters), counters);
        elapsed = m_elapsedText;
        remaining = m_remainingText;
        barMax = m_barMax;
        barPos = m_barPos;
    }
    m_progress.SetRange32(0, barMax);
    m_progress.SetPos(barPos);
    for (int i = 0; i < kShownSearchCounters; ++i) SetItemText(ids::kCounterValues[i], CounterText(counters[i]));
    SetItemText(ids::kElapsed, elapsed);
    SetItemText(ids::kRemaining, remaining);
}

void CIntelligentSearchingDialog::ShowDetails(bool shown) {
    for (int i = 0; i < kShownSearchCounters; ++i) {
        ShowItem(ids::kCounterValues[i], shown);
        ShowItem(ids::kCounterLabels[i], shown);
    }
}

void CIntelligentSearchingDialog::LayoutWindow() { m_details.Apply(kCollapsedHeight); }

bool CIntelligentSearchingDialog::OnCommand(int id) {
    if (id == ids::kCollapse || id == ids::kExpand) {
        m_details.Toggle(id == ids::kExpand, [this](bool shown) { ShowDetails(shown); }, kCollapsedHeight, &m_expand,
                         &m_collapse);
        // The rounded region is set again because the toggle works with a different window height.
        SetRoundRegion(this, 9, 9);
        update();
        return true;
    }
    if (id != IDCANCEL) return DialogBase::OnCommand(id);
    // Once cancelling is confirmed, further Cancel commands are swallowed without asking again.
    if (m_cancelled.load()) return true;
    CMessageBoxDlg box;
    const std::string title = LoadStr(kStrSearchingTitle);
    if (ShowMessageBox(MB_QUESTION_ICON, MB_BUTTON_YES | MB_BUTTON_NO, box, title.c_str(), LoadStr(kStrStopSearching), 0) == IDOK) {
        // Only raises the flag; the window stays up until RunSearch returns and Run ends the
        // dialog.
        m_cancelled.store(true);
        EnableItem(IDCANCEL, false);
        SetWindowText(LoadStr(kStrCancelling));
    }
    return true;
}

void CIntelligentSearchingDialog::OnEraseBackground(QPainter& painter) {
    // Painted before the skin, so any area the images leave bare is near-white.
    painter.fillRect(rect(), QColor(254, 254, 254));
    PaintSkinBackground(painter, rect(), m_background, m_titleImage);
}
