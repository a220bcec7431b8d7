// Recovery progress: counts and byte totals are atomics the writer's worker adds to; the window thread turns them
// into texts from its timer and from the refreshes the callbacks ask for.
#include "CRecoveringDlg.h"

#include <QPainter>

#include "app/UiHelpers.h"
#include "app/dialogs/CFileRecoverCallback.h"
#include "app/dialogs/CMessageBoxDlg.h"
#include "app/dialogs/ProgressTexts.h"
#include "engine/model/CFileNode.h"
#include "engine/model/IFileProperties.h"
#include "engine/writer/RecoveredFileWriter.h"
#include "platform/ui/MainWindow.h"
#include "platform/ui/Resources.h"
#include "platform/ui/UiClock.h"
#include "platform/ui/Window.h"
#include "res/Dialogs.h"
#include "storage/device/IStorageDevice.h"

using namespace velta::ui;
namespace ids = velta::res::recovering;

namespace {

// Copies the ticked partitions one after another from OnInitDialog and shows the progress
// meanwhile. Callback reports change atomics, or the file name under m_nameLock, and return
// Answer, which carries a cancel back to the writer. RefreshProgress reads that state into the
// controls; RefreshIfDue and OnTimer share m_lastRefresh, so together they draw about once a
// second. Begin must set the totals and the clock before the first partition starts. The ids
// listed here are the items that vanish when the window is collapsed; the remaining and elapsed
// times are not among them.
constexpr int kDetailIds[] = {ids::kSelected,      ids::kRecovered,      ids::kFileName,        ids::kRecoveredSize,
                              ids::kTotalSize,     ids::kRecoveredLabel, ids::kSelectedLabel, ids::kRecoveredSizeLabel,
                              ids::kTotalSizeLabel, ids::kFileNameLabel};

}  // namespace

CRecoveringDlg::CRecoveringDlg(CFileSystemNode* root, IStorageDevice* device, const std::string& destinationFolder)
    : DialogBase(velta::res::DialogTemplate(kTemplate), nullptr),
      m_root(root),
      m_device(device),
      m_folder(destinationFolder),
      m_cancel(kCancelBitmaps[0], kCancelBitmaps[1], kCancelBitmaps[2], kCancelBitmaps[3]),
      m_expand(kExpandBitmap, kExpandBitmap, kExpandBitmap, kExpandBitmap),
      m_collapse(kCollapseBitmap, 0, 0, 0),
      m_background(LoadSkinImage("mainbg2.png")),
      m_titleImage(LoadSkinImage("titlebk2.png")),
      m_update(this, [this] { RefreshProgress(); }) {
    BindControl(ids::kProgress, &m_progress);
    BindControl(IDCANCEL, &m_cancel);
    BindControl(ids::kExpand, &m_expand);
    BindControl(ids::kCollapse, &m_collapse);
    SetDragByTitleBand(true);
    SetSwallowEnterEscape(true);
}

// DestroyWindow runs here, while the bound buttons, the bar and m_update still exist; members are
// destroyed only after this body.
CRecoveringDlg::~CRecoveringDlg() { DestroyWindow(); }

bool CRecoveringDlg::OnInitDialog() {
    DialogBase::OnInitDialog();
    MainWindowLock mainLocked;  // the main window refuses to close until the copy has ended
    SetRoundRegion(this, 5, 5);
    m_progress.SetBarColor(kProgressBarColor);
    m_progress.SetBkColor(kProgressBkColor);
    if (QWidget* owner = MainWnd(); owner != nullptr && owner->isVisible()) {
        move(owner->frameGeometry().center() - rect().center());
    }
    show();

    m_expand.hide();
    for (int id : {ids::kRemaining, ids::kElapsed, ids::kRemainingLabel, ids::kElapsedLabel}) ShowItem(id, true);
    // Capture must come before any collapsing, since it takes the present geometry as the expanded
    // layout that Apply later restores.
    m_details.Capture(this, &m_progress, &m_cancel);
    ShowDetails(true);
    LayoutWindow();

    CFileRecoverCallback callback(this);
    FileStatistics stats{};
    if (m_root != nullptr) m_root->GetStatistics(&stats);
    // The range comes from the same byte total that Begin stores, so RecoveryBarPos picks the same
    // unit for the position as RecoveryBarUpper did for the upper end.
    m_progress.SetRange32(0, RecoveryBarUpper(stats.checkedSize));
    SetTimer(kTimerId, 1000);  // without it the copy runs all the same; the callbacks still refresh
    Begin(static_cast<int>(stats.checkedFiles), stats.checkedSize);

    // The walk ends at the first child that is not a file-system node, which is what makes the
    // static_cast in the loop valid. A null root gives no iterations and the dialog ends at once.
    for (CFileNode* child = m_root != nullptr ? m_root->GetFirstChild() : nullptr;
         child != nullptr && child->IsFileSystemNode(); child = child->GetNextSibling()) {
        IFileProperties* props = child->GetProperties();
        if (props == nullptr || props->GetCheckState() == kCheckNone) continue;
        // Asked again before each ticked partition, so a device lost during one copy keeps the
        // next from starting.
        if (m_device != nullptr && m_device->GoneAtSector()) break;
        std::string created;
        // Only an answer of 1 records a folder; failed files are recorded by RunRecovery whatever
        // the answer.
        if (RunRecovery(&callback, static_cast<CFileSystemNode*>(child), created) == 1) m_outputFolders.push_back(created);
    }
    KillTimer(kTimerId);
    // Not throttled, so counts stored since the last refresh still reach the window before it
    // ends.
    RefreshProgress();
    EndDialog(IDOK);
    return true;
}

int CRecoveringDlg::RunRecovery(IFileRecoverCallback* callback, CFileSystemNode* partition, std::string& createdFolder) {
    RecoverTreeJob job;
    char folder[kCreatedFolderSize] = {};
    const int result = RecoverCheckedTree(callback, m_device, job, partition, m_folder.c_str(), folder, WaitForWorker);
    // The writer fills a fixed buffer that starts zeroed, so the string is empty if no folder name
    // was written.
    createdFolder = folder;
    for (const RecoverTreeJob::FailedFile& f : job.failedFiles) {
        const IFileProperties* p = f.node != nullptr ? f.node->GetProperties() : nullptr;
        // The name and reason are copied, so the failure list does not depend on the job, which
        // ends with this call, or on the nodes. A file without properties gets an empty name.
        m_failures.push_back({p != nullptr ? std::string(p->NameText()) : std::string(), f.systemError, f.cut, f.keptAs});
    }
    return result;
}

int CRecoveringDlg::Begin(int files, uint64_t bytes) {
    m_filesToRecover = files;
    m_total = bytes;
    const uint32_t now = GetTickCount();
    // Start and last refresh get the same tick, so the elapsed time begins at zero. The done
    // counts are left as they are.
    m_start = now;
    m_lastRefresh = now;
    if (IsUiThread()) {
        RefreshProgress();
        PumpDialogMessages(this);
    } else {
        m_update.Request();
    }
    return Answer();
}

int CRecoveringDlg::Answer() const { return m_cancelled.load() ? kCallbackCancelled : kCallbackContinue; }

void CRecoveringDlg::RefreshIfDue() {
    const uint32_t now = GetTickCount();
    uint32_t last = m_lastRefresh.load();
    // Unsigned subtraction stays right when the tick counter wraps: from 0xFFFFFF00 to 0x00000300
    // gives 0x400, or 1024 ms, which is due. Exactly 1000 ms is not.
    if (now - last <= static_cast<uint32_t>(kRefreshMs)) return;
    // Threads that saw the same old stamp race here, and only the one that replaces it goes on to
    // refresh.
    if (!m_lastRefresh.compare_exchange_strong(last, now)) return;  // another caller took this refresh
    if (IsUiThread()) RefreshProgress();
    else m_update.Request();
}

int CRecoveringDlg::OnFilesDone(int n) {
    m_filesRecovered.fetch_add(n);
    RefreshIfDue();
    PumpDialogMessages(this);
    return Answer();
}

int CRecoveringDlg::OnBytesDone(uint64_t n) {
    m_bytesDone.fetch_add(n);
    RefreshIfDue();
    PumpDialogMessages(this);
    return Answer();
}

int CRecoveringDlg::OnBytesUndone(uint32_t n) {
    // Never below zero: the writer only takes back what it counted, but a wrap would show a huge size.
    uint64_t done = m_bytesDone.load();
    // A failed exchange reloads done, so the subtraction is worked out again from the current
    // count. With n = 500, 800 becomes 300 and 300 becomes 0.
    while (!m_bytesDone.compare_exchange_weak(done, done > n ? done - n : 0)) {
    }
    RefreshIfDue();
    PumpDialogMessages(this);
    return Answer();
}

int CRecoveringDlg::OnCurrentFile(const char* name) {
    {
        std::lock_guard<std::mutex> hold(m_nameLock);
        m_fileName = name != nullptr ? name : "";
    }
    RefreshIfDue();
    PumpDialogMessages(this);
    return Answer();
}

int CRecoveringDlg::OnIsCancelled() {
    PumpDialogMessages(this);
    return Answer();
}

void CRecoveringDlg::RefreshProgress() {
    if (!IsCreated()) return;
    const uint64_t total = m_total.load();
    const uint64_t done = m_bytesDone.load();
    // Measured to the last refresh stamp, not to the present moment, so callers that want a
    // current time must move the stamp first, as OnTimer and RefreshIfDue do.
    const uint32_t elapsed = m_lastRefresh.load() - m_start.load();
    m_progress.SetPos(RecoveryBarPos(done, total));
    std::string name;
    {
        // The lock covers only the copy of the name, so a callback storing the next name does not
        // wait for the controls to be updated.
        std::lock_guard<std::mutex> hold(m_nameLock);
        name = m_fileName;
    }
    SetItemText(ids::kSelected, std::to_string(m_filesToRecover.load()));
    SetItemText(ids::kRecovered, std::to_string(m_filesRecovered.load()));
    SetItemText(ids::kRemaining, RecoveryRemainingText(total, done, elapsed));
    SetItemText(ids::kElapsed, ElapsedText(elapsed));
    SetItemText(ids::kFileName, name);
    SetItemText(ids::kRecoveredSize, RecoverySizeText(done));
    SetItemText(ids::kTotalSize, RecoverySizeText(total));
}

void CRecoveringDlg::OnTimer(int id) {
    if (id != kTimerId) return;
    const uint32_t now = GetTickCount();
    if (now - m_lastRefresh.load() <= static_cast<uint32_t>(kRefreshMs)) return;
    // Moving the stamp also holds back RefreshIfDue for the next second.
    m_lastRefresh = now;
    RefreshProgress();
}

void CRecoveringDlg::ShowDetails(bool shown) {
    for (int id : kDetailIds) ShowItem(id, shown);
}

void CRecoveringDlg::LayoutWindow() { m_details.Apply(kCollapsedHeight); }

bool CRecoveringDlg::OnCommand(int id) {
    if (id == ids::kCollapse || id == ids::kExpand) {
        // The button pressed gives the new state directly: expand passes true, collapse passes
        // false.
        m_details.Toggle(id == ids::kExpand, [this](bool shown) { ShowDetails(shown); }, kCollapsedHeight, &m_expand,
                         &m_collapse);
        SetRoundRegion(this, 9, 9);
        update();
        return true;
    }
    if (id != IDCANCEL) return DialogBase::OnCommand(id);
    // Once cancelled, further requests are swallowed, so the question is not asked twice.
    if (m_cancelled.load()) return true;
    CMessageBoxDlg box;
    // A yes arrives as IDOK. Until then m_cancelled stays clear and the callbacks go on answering
    // continue.
    if (ShowMessageBox(MB_QUESTION_ICON, MB_BUTTON_YES | MB_BUTTON_NO, box, nullptr, LoadStr(kStrQuitRecovering), 0) == IDOK) {
        m_cancelled.store(true);
        // The window stays up with this caption until the running copy returns to OnInitDialog,
        // which ends the dialog.
        SetWindowText(LoadStr(kStrCancelling));
        EnableItem(IDCANCEL, false);
    }
    return true;
}

void CRecoveringDlg::OnEraseBackground(QPainter& painter) {
    painter.fillRect(rect(), QColor(254, 254, 254));
    PaintSkinBackground(painter, rect(), m_background, m_titleImage);
}
