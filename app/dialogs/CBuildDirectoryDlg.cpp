// Directory-build progress: the stored state is shown by the window thread, so a worker's callbacks never touch
// a widget and the cancel flag is an atomic.
#include "CBuildDirectoryDlg.h"

#include <QPainter>

#include "app/UiHelpers.h"
#include "app/dialogs/CMessageBoxDlg.h"
#include "engine/model/EngineCallbacks.h"
#include "platform/Log.h"
#include "platform/ui/Resources.h"
#include "platform/ui/UiClock.h"
#include "platform/ui/MainWindow.h"
#include "platform/ui/Window.h"
#include "res/Dialogs.h"

using namespace velta::ui;

// Shows the progress of a staged job that may run on another thread. BeginStep, Advance, SetPos
// and EndStep change the stored bar and texts under m_lock, call Changed, then return what Poll
// answers, which tells the job to go on or stop. Changed runs ShowState directly on the window
// thread and otherwise requests it through m_update. A confirmed Cancel only raises an atomic
// flag, so the job learns of it from the answer to its next call here.
CBuildDirectoryDlg::CBuildDirectoryDlg(int templateId)
    : DialogBase(velta::res::DialogTemplate(templateId), nullptr),
      m_pump([] { PumpMessages(); }),
      m_cancel(kCancelBitmaps[0], kCancelBitmaps[1], kCancelBitmaps[2], kCancelBitmaps[3]),
      m_background(LoadSkinImage("mainbg2.png")),
      m_titleImage(LoadSkinImage("titlebk2.png")),
      m_update(this, [this] { ShowState(); }) {
    BindControl(kProgress, &m_progress);
    BindControl(IDCANCEL, &m_cancel);
    SetDragByTitleBand(true);
    SetSwallowEnterEscape(true);
    const uint32_t now = GetTickCount();
    m_start = now;
    m_lastRefresh = now;
    // The template's step text stands until the first stage.
    for (const CtlTemplate& c : velta::res::DialogTemplate(templateId).controls) {
        if (c.id == kStepText) m_stepText = c.text;
    }
}

// The window goes first, while the bound m_progress and m_cancel members still exist; they are
// destroyed only after this body.
CBuildDirectoryDlg::~CBuildDirectoryDlg() { DestroyWindow(); }

bool CBuildDirectoryDlg::OnInitDialog() {
    DialogBase::OnInitDialog();
    SetRoundRegion(this, 5, 5);
    m_progress.SetBarColor(kProgressBarColor);
    m_progress.SetBkColor(kProgressBkColor);
    SetTimer(kTimerId, 1000);
    ShowItem(velta::res::build_directory::kRemainingLabel, false);
    ShowItem(kRemaining, false);
    if (QWidget* owner = MainWnd(); owner != nullptr && owner->isVisible()) {
        move(owner->frameGeometry().center() - rect().center());
    }
    ShowState();
    return true;
}

int CBuildDirectoryDlg::BeginStep(const char* text, int total) {
    // A null text becomes an empty step. The local copy also lets the log line below be written
    // after the lock is released.
    const std::string step = text != nullptr ? text : "";
    {
        std::lock_guard<std::mutex> hold(m_lock);
        const uint32_t now = GetTickCount();
        m_start = now;
        m_lastRefresh = now;
        m_stepText = step;
        m_bar.SetRange32(0, total);
        m_bar.SetPos(0);
        m_elapsedText = ElapsedText(0);
    }
    LogInfo("%s", step.c_str());
    Changed();
    return Poll();
}

int CBuildDirectoryDlg::EndStep() {
    {
        std::lock_guard<std::mutex> hold(m_lock);
        m_bar.SetPos(m_bar.upper);
    }
    Changed();
    return Poll();
}

int CBuildDirectoryDlg::Advance(int n) {
    {
        std::lock_guard<std::mutex> hold(m_lock);
        // The step is replaced at each call, not accumulated: Advance(3) then Advance(2) moves the
        // bar by 5 in all.
        m_bar.step = n;
        m_bar.StepIt();
    }
    Changed();
    return Poll();
}

int CBuildDirectoryDlg::SetPos(int position) {
    {
        std::lock_guard<std::mutex> hold(m_lock);
        m_bar.SetPos(position);
    }
    Changed();
    return Poll();
}

int CBuildDirectoryDlg::Poll() {
    if (m_cancelled.load()) return kCallbackCancelled;
    // Runs without m_lock, because handlers it dispatches, such as OnTimer, take that lock and
    // std::mutex cannot be locked twice by one thread. The pump may also deliver a Cancel click,
    // which is why the flag is read again at the end.
    if (m_pump) m_pump();
    bool refreshed = false;
    {
        std::lock_guard<std::mutex> hold(m_lock);
        const uint32_t before = m_lastRefresh.load();
        RefreshTextsIfDue();
        // A changed stamp is the sign that RefreshTextsIfDue wrote a new elapsed text; otherwise
        // the controls are left alone.
        refreshed = before != m_lastRefresh.load();
    }
    if (refreshed) Changed();
    return m_cancelled.load() ? kCallbackCancelled : 0;
}

void CBuildDirectoryDlg::RefreshTextsIfDue() {
    const uint32_t now = GetTickCount();
    // Unsigned subtraction stays right when the tick count wraps: from 0xFFFFFF00 to 0x00000200
    // gives 768, which is due. Exactly 500 is not yet due.
    if (now - m_lastRefresh.load() <= static_cast<uint32_t>(kRefreshMs)) return;
    m_lastRefresh = now;
    m_elapsedText = ElapsedText(now - m_start.load());
}

void CBuildDirectoryDlg::Changed() {
    if (IsUiThread()) ShowState();
    else m_update.Request();
}

void CBuildDirectoryDlg::ShowState() {
    // State set before the window exists is not lost: it stays in the members and OnInitDialog
    // shows it.
    if (!IsCreated()) return;
    // Values are copied out under the lock and written to the controls after its release, so a
    // worker never waits for widget updates.
    BarState bar;
    std::string step, remaining, elapsed;
    {
        std::lock_guard<std::mutex> hold(m_lock);
        bar = m_bar;
        step = m_stepText;
        remaining = m_remainingText;
        elapsed = m_elapsedText;
    }
    m_progress.SetRange32(bar.lower, bar.upper);
    m_progress.SetPos(bar.pos);
    SetItemText(kStepText, step);
    SetItemText(kRemaining, remaining);
    SetItemText(kElapsed, elapsed);
}

std::string CBuildDirectoryDlg::StepText() const {
    std::lock_guard<std::mutex> hold(m_lock);
    return m_stepText;
}

std::string CBuildDirectoryDlg::ElapsedShown() const { return GetItemText(kElapsed); }

void CBuildDirectoryDlg::OnTimer(int id) {
    if (id != kTimerId) return;
    bool refreshed = false;
    {
        std::lock_guard<std::mutex> hold(m_lock);
        const uint32_t before = m_lastRefresh.load();
        RefreshTextsIfDue();
        refreshed = before != m_lastRefresh.load();
    }
    if (refreshed) ShowState();
}

bool CBuildDirectoryDlg::OnCommand(int id) {
    if (id != IDCANCEL) return DialogBase::OnCommand(id);
    // Returning true marks the command as handled, so a blocked or repeated Cancel asks no
    // question.
    if (m_cancelBlocked.load() || m_cancelled.load()) return true;
    CMessageBoxDlg box;
    if (ShowMessageBox(MB_QUESTION_ICON, MB_BUTTON_YES | MB_BUTTON_NO, box, nullptr, LoadStr(kStrAbortBuilding), 0) == IDOK) {
        m_cancelled.store(true);
        EnableItem(IDCANCEL, false);
        SetWindowText(LoadStr(kStrCancelling));
    }
    return true;
}

void CBuildDirectoryDlg::OnEraseBackground(QPainter& painter) {
    painter.fillRect(rect(), QColor(254, 254, 254));
    PaintSkinBackground(painter, rect(), m_background, m_titleImage);
}
