// Lost-partition search progress: the bar, the clock and the found records are kept under a lock, the flags are
// atomics, and only the window thread writes to the controls.
#include "CLostPartitionSearchingDialog.h"

#include <QPainter>
#include <algorithm>
#include <climits>

#include "app/UiHelpers.h"
#include "app/dialogs/CMessageBoxDlg.h"
#include "platform/ui/Resources.h"
#include "platform/ui/UiClock.h"
#include "platform/ui/Window.h"
#include "res/Dialogs.h"
#include "storage/device/CBasicPartitionDevice.h"
#include "storage/partition/LostPartitionSearcher.h"

using namespace velta::ui;

namespace {

// The bar takes ints: a value past INT_MAX stands at INT_MAX rather than wrapping to its low 32 bits.
int BarValue(uint64_t v) { return static_cast<int>(std::min<uint64_t>(v, INT_MAX)); }

}  // namespace

// The default pump is written with its full namespace because a plain PumpMessages in this class
// would name the member function, which itself runs m_pump.
CLostPartitionSearchingDialog::CLostPartitionSearchingDialog(QWidget* parent)
    : DialogBase(velta::res::DialogTemplate(kTemplate), parent),
      m_pump([] { velta::ui::PumpMessages(); }),
      m_cancel(kCancelBitmaps[0], kCancelBitmaps[1], kCancelBitmaps[2], kCancelBitmaps[3]),
      m_background(LoadSkinImage("mainbg2.png")),
      m_titleImage(LoadSkinImage("titlebk2.png")),
      m_update(this, [this] { ShowState(); }) {
    BindControl(kProgress, &m_progress);
    BindControl(IDCANCEL, &m_cancel);
    SetDragByTitleBand(true);
    SetSwallowEnterEscape(true);
}

// The main window's lock goes before this window is destroyed. After a finished Run it is already
// empty and the reset does nothing.
CLostPartitionSearchingDialog::~CLostPartitionSearchingDialog() {
    m_mainLocked.reset();
    DestroyWindow();
}

// RunSearch waits in an event loop, so messages still reach the window thread and could lead to a
// second Run. m_running turns that one away before it touches the lock or the window.
bool CLostPartitionSearchingDialog::Run(LostPartitionSearcher* search) {
    if (m_running) return false;
    m_running = true;
    m_mainLocked.emplace();
    Create();
    const bool started = RunSearch(search);
    // The worker is joined: what it stored last is shown before the window goes.
    ShowState();
    EndDialog(0);
    m_mainLocked.reset();
    m_running = false;
    return started;
}

// A null search gives false, the same answer as a search whose own Run fails to start.
bool CLostPartitionSearchingDialog::RunSearch(LostPartitionSearcher* search) {
    return search != nullptr && search->Run(this, WaitForWorker);
}

void CLostPartitionSearchingDialog::CopyFoundPartitions(std::vector<FoundPartitionPtr>& out) {
    std::lock_guard<std::mutex> hold(m_lock);
    for (FoundPartitionPtr& record : m_found) {
        // The copy is made before the record's pointer is cleared, so the window passes to the
        // copy. The records themselves stay in m_found, and FoundCount does not change.
        out.emplace_back(new FoundPartition(*record));
        record->partitionDevice = nullptr;
    }
}

size_t CLostPartitionSearchingDialog::FoundCount() const {
    std::lock_guard<std::mutex> hold(m_lock);
    return m_found.size();
}

uint64_t CLostPartitionSearchingDialog::DoneCount() const {
    std::lock_guard<std::mutex> hold(m_lock);
    return m_done;
}

bool CLostPartitionSearchingDialog::OnInitDialog() {
    DialogBase::OnInitDialog();
    SetRoundRegion(this, 5, 5);
    m_progress.SetBarColor(kProgressBarColor);
    m_progress.SetBkColor(kProgressBkColor);
    QWidget* owner = parentWidget() != nullptr ? parentWidget()->window() : MainWnd();
    // Half of this window's size is taken from the owner's centre: centre 960,540 and a 400 x 200
    // window put the corner at about 760,440. With a hidden owner the window stays where it is.
    if (owner != nullptr && owner != this && owner->isVisible()) move(owner->frameGeometry().center() - rect().center());
    // Without the timer the times stand still, but the window stays: the bar still moves and Cancel still works.
    if (!SetTimer(kTimerId, kTickMs)) {
        CMessageBoxDlg box;
        ShowMessageBox(MB_INFORMATION_ICON, MB_BUTTON_OK, box, nullptr, LoadStr(kStrTimerFailed), 0);
    }
    ShowState();
    return true;
}

void CLostPartitionSearchingDialog::PumpMessages() {
    if (m_cancelled.load()) return;
    // SetPump may leave m_pump empty, and calling an empty std::function throws.
    if (m_pump) m_pump();
}

void CLostPartitionSearchingDialog::StepIt() {
    {
        std::lock_guard<std::mutex> hold(m_lock);
        ++m_done;
        m_bar.StepIt();
    }
    // Runs after the block has released m_lock: on the window thread Changed goes straight to
    // ShowState, which takes the same mutex, and a std::mutex must not be locked twice by one
    // thread.
    Changed();
}

void CLostPartitionSearchingDialog::SetStep(uint64_t step) {
    {
        std::lock_guard<std::mutex> hold(m_lock);
        m_bar.step = BarValue(step);
    }
    Changed();
}

void CLostPartitionSearchingDialog::DeltaPos(uint64_t) {
    {
        std::lock_guard<std::mutex> hold(m_lock);
        m_bar.OffsetPos(1);
        // The remaining time is worked out from m_done, not from the bar's position, so both must
        // move.
        ++m_done;
    }
    Changed();
}

void CLostPartitionSearchingDialog::SetRange(uint64_t first, uint64_t last) {
    {
        std::lock_guard<std::mutex> hold(m_lock);
        m_bar.SetRange32(BarValue(first), BarValue(last));
        // Equal values restart the elapsed time at 0 and bring back the calculating text. From
        // here on the clock moves by ticks alone.
        m_clockMs = m_startMs = GetTickCount();
        // Keeps all 64 bits for the estimate: for a last of 5,000,000,000 the bar ends at
        // 2,147,483,647, but this field holds the real end.
        m_rangeEnd = last;
        UpdateTimeTexts();
    }
    Changed();
}

void CLostPartitionSearchingDialog::SetPos(uint64_t position) {
    {
        std::lock_guard<std::mutex> hold(m_lock);
        // Moves the bar alone; m_done and the estimate made from it stay as they are.
        m_bar.SetPos(BarValue(position));
    }
    Changed();
}

void CLostPartitionSearchingDialog::AddFoundPartition(const FoundPartition* found) {
    if (found == nullptr) return;
    // Copied before the lock is taken, so the allocation does not hold up the window thread.
    FoundPartitionPtr copy(new FoundPartition(*found));
    std::lock_guard<std::mutex> hold(m_lock);
    m_found.push_back(std::move(copy));
}

void CLostPartitionSearchingDialog::OnClockTick() {
    {
        std::lock_guard<std::mutex> hold(m_lock);
        m_clockMs += kTickMs;
        UpdateTimeTexts();
    }
    ShowState();
}

void CLostPartitionSearchingDialog::OnTimer(int id) {
    if (id == kTimerId) OnClockTick();
}

void CLostPartitionSearchingDialog::UpdateTimeTexts() {
    const uint64_t elapsed = m_clockMs - m_startMs;
    m_elapsedText = ElapsedText(elapsed);
    // At 300 ms a tick, 16 ticks make 4800 ms and still show the calculating text; the 17th makes
    // 5100 ms and gives the first estimate.
    if (elapsed < 5000) m_remainingText = LoadStr(kStrCalculating);
    else if (!m_confirming.load()) m_remainingText = LostSearchRemainingText(m_rangeEnd, m_done, elapsed);
}

// The worker only leaves a request, and m_update runs ShowState for it, so the controls are
// written by the window thread alone.
void CLostPartitionSearchingDialog::Changed() {
    if (IsUiThread()) ShowState();
    else m_update.Request();
}

void CLostPartitionSearchingDialog::ShowState() {
    if (!IsCreated()) return;
    BarState bar;
    std::string elapsed, remaining;
    {
        // The state is copied out and the lock released before the controls are written, so slow
        // drawing does not block the worker's callbacks.
        std::lock_guard<std::mutex> hold(m_lock);
        bar = m_bar;
        elapsed = m_elapsedText;
        remaining = m_remainingText;
    }
    m_progress.SetRange32(bar.lower, bar.upper);
    m_progress.SetStep(bar.step);
    m_progress.SetPos(bar.pos);
    SetItemText(kElapsed, elapsed);
    SetItemText(kRemaining, remaining);
}

bool CLostPartitionSearchingDialog::OnCommand(int id) {
    if (id != IDCANCEL) return DialogBase::OnCommand(id);
    // Also while the question is open: a second click asks nothing more.
    if (m_cancelled.load() || m_confirming.load()) return true;
    // Set before the box opens, since ticks and clicks may still arrive while it waits. The search
    // is not paused: m_cancelled stays false until the answer.
    m_confirming.store(true);
    CMessageBoxDlg box;
    if (ShowMessageBox(MB_QUESTION_ICON, MB_BUTTON_YES | MB_BUTTON_NO, box, nullptr, LoadStr(kStrSureToStopSearching), 0) ==
        IDOK) {
        // The box returns IDOK for Yes. m_confirming is left set on this path, which keeps the
        // remaining time frozen while the worker winds down.
        m_cancelled.store(true);
        EnableItem(IDCANCEL, false);
        SetWindowText(LoadStr(kStrCancelling));
    } else {
        // After No, the next tick past the first five seconds works out the remaining time again.
        m_confirming.store(false);
    }
    return true;
}

void CLostPartitionSearchingDialog::OnEraseBackground(QPainter& painter) {
    painter.fillRect(rect(), QColor(254, 254, 254));
    PaintSkinBackground(painter, rect(), m_background, m_titleImage);
}
