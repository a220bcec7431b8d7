// The imaging run: the writer on a worker, the remaining time from a counted clock, and the free-space watch.
#include "views/diskimage/CImageDiskRunDlg.h"

#include "platform/ui/Resources.h"
#include "platform/ui/Seams.h"
#include "platform/ui/UiClock.h"
#include "storage/codec/ICompressor.h"
#include "storage/image/CCompressController.h"
#include "views/diskimage/DestinationSpace.h"
#include "views/diskimage/DiskImageStrings.h"
#include "views/diskimage/DiskImageTexts.h"

using namespace velta::ui;
namespace ids = velta::res::image_run;

namespace {

// The index's slice list reads lines of at most 270 bytes; a longer slice path could not be found again.
constexpr size_t kMaxSlicePathChars = 259;
// Highest method number passed to CreateCompressor; outside 0 to 3 the controller gets a null
// compressor.
constexpr int kMaxMethod = 3;

}  // namespace

CImageDiskRunDlg::CImageDiskRunDlg()
    : CInterfaceDialog(ids::kId, 0, 0),
      m_controller(std::make_unique<CCompressController>()),
      m_update(this, [this] { RefreshProgress(); }) {
    BindControl(ids::kProgress, &m_progress);
}

// Destroys the window while m_progress and the other members it uses still exist; the base
// destructor would run too late for that.
CImageDiskRunDlg::~CImageDiskRunDlg() { DestroyWindow(); }

bool CImageDiskRunDlg::OnInitDialog() {
    CInterfaceDialog::OnInitDialog();
    m_progress.SetBarColor(RGB(49, 104, 196));
    m_progress.SetBkColor(RGB(242, 248, 253));
    if (!SetTimer(kRemainingTimer, kRemainingMs) || !SetTimer(kFreeSpaceTimer, kFreeSpaceMs)) {
        // The run still works without them; it only shows no times and watches no space.
        KillTimer(kRemainingTimer);
        StandardMessageBox(this, LoadStr(kStrTimerFailed), "", MB_OK | MB_ICONWARNING);
    }
    return true;
}

uint32_t CImageDiskRunDlg::GetDestinationFreeSpace(const std::string& path) {
    m_watchedFolder = FolderPartOf(path);
    m_freeMb = FreeMegabytesOf(m_watchedFolder);
    return static_cast<uint32_t>(m_freeMb & 0xFFFFFFFFu);
}

// Does not prevent the start. StartDiskImaging leaves m_cancel as it finds it, so the writer sees
// the flag the first time it asks.
void CImageDiskRunDlg::CheckStartFreeSpace(uint64_t megabytes) {
    if (megabytes < kLowSpaceMegabytes) {
        StandardMessageBox(this, LoadStr(kStrNoSpaceStop), "", MB_OK | MB_ICONWARNING);
        m_cancel = true;
        m_outOfSpace = true;
    }
    SetItemText(ids::kFreeSpace, std::to_string(megabytes));
}

void CImageDiskRunDlg::ShowCurrentFile(const std::string& path) { SetItemText(ids::kCurrentFile, RunPathText(path)); }

void CImageDiskRunDlg::ArmFreeSpaceWatch(uint64_t firstSector, uint64_t lastSector) {
    m_watch = FreeSpaceWatchFor(firstSector, lastSector);
}

uint64_t CImageDiskRunDlg::UnreadableSectors() const { return m_controller->GetUnreadableSectors(); }

bool CImageDiskRunDlg::ImageBusy() const { return m_controller->IsImageBusy(); }

int CImageDiskRunDlg::StartDiskImaging(const DiskImageRunSettings& s) {
    if (m_running.load()) return 0;  // one wizard, one run
    // Both ends count: 100 to 199 is 100 sectors. A reversed range gives 0 rather than a huge
    // unsigned number.
    const uint64_t count = s.lastSector >= s.firstSector ? s.lastSector - s.firstSector + 1 : 0;
    m_controller->SetSource(s.source, s.sourceName.c_str(), s.firstSector, count, s.tracksPerCylinder);
    m_controller->SetMethod(static_cast<uint32_t>(s.method));
    m_controller->SetCompressor(s.method >= 0 && s.method <= kMaxMethod ? CreateCompressor(s.method) : nullptr);
    m_controller->SetLevel(s.level);
    m_controller->SetSliceSize(s.sliceSectors);
    m_controller->SetImagePath(s.imagePath.c_str());
    m_clockMs = 0;
    m_blocksDone = 0;
    // Set before the worker starts, because the clock and the free-space check do nothing while it
    // is false.
    m_running = true;
    bool ok = false;
    // The lambda may capture ok by reference, since this call returns only when the worker is
    // done.
    WaitForWorker([&] { ok = m_controller->CreateDiskImage(this); });
    m_running = false;
    RefreshProgress();
    return ok ? 1 : 0;
}

// The lock is released before the notify, so the woken writer can take it at once. A wake-up on
// setting the pause changes nothing, as the wait tests its condition again.
void CImageDiskRunDlg::SetPause(bool on) {
    {
        std::lock_guard<std::mutex> hold(m_lock);
        m_pause = on;
    }
    m_resume.notify_all();
}

// The flag is set before the pause is lifted, so a waiting writer wakes to a cancel and not to
// another block.
void CImageDiskRunDlg::Cancel() {
    m_cancel = true;
    SetPause(false);
}

int CImageDiskRunDlg::PumpMessages() { return velta::ui::PumpMessages(); }

int CImageDiskRunDlg::IsCancelled() {
    // A question open on the window thread holds the writer before its next block, as its modal loop did when
    // the writer ran on that thread.
    if (!IsUiThread()) {
        // Only the writer waits here. The window thread is the one that lifts the pause, so it
        // would block itself for good.
        std::unique_lock<std::mutex> hold(m_lock);
        m_resume.wait(hold, [this] { return !m_pause || m_cancel.load(); });
    }
    return m_cancel.load() ? 1 : 0;
}

// Runs on the writer's thread, so it stores atomics and requests an update instead of touching
// controls. The start tick must be in place before the first BlockDone subtracts it.
void CImageDiskRunDlg::Begin(uint64_t, uint64_t totalBlocks) {
    m_totalBlocks = totalBlocks;
    m_startTick = GetTickCount();
    m_update.Request();
}

void CImageDiskRunDlg::BlockDone(uint64_t) {
    // fetch_add returns the old count, so only the first block sees 0. The time is stored before
    // the flag that tells RefreshProgress to use it. The 32-bit difference survives a tick wrap:
    // from 0xFFFFFFF0 to 0x10 is 32 ms.
    if (m_blocksDone.fetch_add(1) == 0) {
        m_firstBlockMs = GetTickCount() - m_startTick.load();
        m_estimatePending = true;
    }
    m_update.Request();
}

// The request is taken by the block it starts (IsNewSliceRequested), so one set while a block was in flight is
// not lost when that block reports back.
void CImageDiskRunDlg::BlockWritten(uint32_t) {}

int CImageDiskRunDlg::IsNewSliceRequested() {
    // exchange takes the request exactly once, so one choice of a new place starts one slice.
    if (!m_newSlice.exchange(false)) return 0;
    std::lock_guard<std::mutex> hold(m_lock);
    m_controller->SetImagePath(m_nextPath.c_str());
    return 1;
}

void CImageDiskRunDlg::RefreshProgress() {
    if (!IsCreated()) return;
    const uint64_t total = m_totalBlocks.load();
    // The bar works with int, so large counts are capped: 3,000,000,000 blocks give a range of
    // 2,147,483,647.
    m_progress.SetRange32(0, static_cast<int>(std::min<uint64_t>(total & 0xFFFFFFFFu, INT32_MAX)));
    m_progress.SetPos(static_cast<int>(std::min<int64_t>(m_blocksDone.load(), INT32_MAX)));
    if (m_estimatePending.exchange(false)) {
        SetItemText(ids::kRemaining, FirstBlockEstimateText(m_firstBlockMs.load(), total));
    }
}

std::string CImageDiskRunDlg::FreeSpaceText() const { return std::to_string(m_freeMb) + "  MB"; }

// The pause flag is copied and the lock released before anything else, because CheckFreeSpace can
// reach SetPause, which takes the same non-recursive mutex.
void CImageDiskRunDlg::OnTimer(int id) {
    bool paused = false;
    {
        std::lock_guard<std::mutex> hold(m_lock);
        paused = m_pause;
    }
    if (id == kRemainingTimer && !paused) {
        // Counts ticks instead of reading a clock, so pauses are left out of the estimate: ten
        // unpaused ticks are 3000 ms.
        if (m_running.load()) m_clockMs += kRemainingMs;
        SetItemText(ids::kRemaining, RemainingTimeText(m_totalBlocks.load(), m_blocksDone.load(), m_clockMs));
    } else if (id == kFreeSpaceTimer || id == kRemainingTimer) {
        CheckFreeSpace();
    }
    RefreshProgress();
}

// The message box keeps serving timers, so this method can be entered again while the question is
// open; m_asking and the cleared m_watch stop a second question. The writer is paused before
// asking, so it uses up no more space meanwhile.
void CImageDiskRunDlg::CheckFreeSpace() {
    if (m_watch == 0 || !m_running.load() || m_asking) return;
    m_freeMb = FreeMegabytesOf(m_watchedFolder);
    if (m_freeMb < kLowSpaceMegabytes) {
        m_watch = 0;
        SetPause(true);
        m_asking = true;
        const int answer = StandardMessageBox(this, LoadStr(kStrNoSpaceAsk), "", MB_YESNO | MB_ICONWARNING);
        if (answer == IDYES) ChooseNextImageFile();
        else StopForSpace();
        m_asking = false;
    }
    if (m_watch != 0) SetItemText(ids::kFreeSpace, FreeSpaceText());
}

// The frame reads IsOutOfSpace after the run and then closes the wizard, so the reason is recorded
// before the writer is released.
void CImageDiskRunDlg::StopForSpace() {
    m_outOfSpace = true;
    Cancel();
}

// Ends in one of two ways: the writer goes on in a new file, or StopForSpace ends the run. An
// empty path from the chooser counts as a stop. A path of 259 bytes is accepted, one of 260 leads
// back to the question, as does a place with too little space.
void CImageDiskRunDlg::ChooseNextImageFile() {
    SetPause(true);
    const std::string path = GetFileChooser().SaveFile(this, "", "", LoadStr(kStrEdfFilter));
    if (path.empty()) {
        StopForSpace();
        return;
    }
    const bool usable = path.size() <= kMaxSlicePathChars;
    // Moves the watch to the new folder and refreshes m_freeMb, which the next test relies on.
    GetDestinationFreeSpace(path);
    if (!usable || m_freeMb < kLowSpaceMegabytes) {
        if (StandardMessageBox(this, LoadStr(kStrNoSpaceAsk), "", MB_YESNO | MB_ICONWARNING) == IDYES) {
            ChooseNextImageFile();
        } else {
            StopForSpace();
        }
        return;
    }
    // CheckFreeSpace cleared the watch before asking; without this the new place would not be
    // watched.
    m_watch = 1;
    SetItemText(ids::kCurrentFile, path);
    {
        // The place is set before the writer may go on, so the very next block starts the slice there.
        std::lock_guard<std::mutex> hold(m_lock);
        m_nextPath = path;
    }
    // Raised after the path is stored and before the pause is lifted, so the writer finds both
    // when it goes on.
    m_newSlice = true;
    SetPause(false);
}
