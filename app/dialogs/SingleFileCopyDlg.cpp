// The single-file boxes' shared counting, refreshing and abort.
#include "SingleFileCopyDlg.h"

#include "app/UiHelpers.h"
#include "app/dialogs/ProgressTexts.h"
#include "engine/model/CFileNode.h"
#include "engine/model/IFileProperties.h"
#include "engine/writer/RecoveredFileWriter.h"
#include "platform/ui/Resources.h"
#include "res/Dialogs.h"

using namespace velta::ui;

// Runs one file's copy behind a progress box. CopyFile starts the counts and hands the work to
// RunRecovery, and the On... methods take the writer's reports while it runs. Those reports change
// only m_state, which both threads may touch; the controls are written by RefreshProgress, called
// directly on the window thread and requested through m_update from a worker. Abort sets a flag in
// m_state, and the writer learns of it from the answer to its next byte or cancel callback.
SingleFileCopyDlg::SingleFileCopyDlg(int templateId, QWidget* parent, IStorageDevice* device, CFileNode* node,
                                     std::string path, Ids ids)
    : DialogBase(velta::res::DialogTemplate(templateId), parent),
      m_device(device),
      m_node(node),
      m_path(std::move(path)),
      m_abort(kCancelBitmaps[0], kCancelBitmaps[1], kCancelBitmaps[2], kCancelBitmaps[3]),
      m_ids(ids),
      m_update(this, [this] { RefreshProgress(); }) {
    BindControl(ids.progress, &m_progress);
    BindControl(IDCANCEL, &m_abort);
    SetSwallowEnterEscape(true);
}

int SingleFileCopyDlg::CopyFile(IFileRecoverCallback* callback) {
    m_progress.SetRange32(0, 100);
    IFileProperties* props = m_node != nullptr ? m_node->GetProperties() : nullptr;
    const int64_t size = props != nullptr ? props->GetFileSize() : 0;
    // A missing node, missing properties and a negative size all start at 0; cast unchecked, -1
    // would become a total near 2^64 and hold the percentage at 0.
    Begin(size > 0 ? static_cast<uint64_t>(size) : 0);
    const int status = RunRecovery(callback);
    if (status == kRecoverDone) {
        m_state.MarkAllDone();
        // Called past the throttle, because the last bytes may have come less than 500 ms after
        // the previous refresh.
        RefreshProgress();
    }
    return status;
}

void SingleFileCopyDlg::CentreOver(QWidget* owner) {
    if (owner != nullptr && owner != this && owner->isVisible()) move(owner->frameGeometry().center() - rect().center());
}

int SingleFileCopyDlg::RunRecovery(IFileRecoverCallback* callback) {
    RecoverFileJob job;
    job.targetDescriptor = m_descriptor;
    RecoverOneFile(callback, m_device, job, m_node, m_path.c_str(), true, WaitForWorker);
    return job.result.load();
}

int SingleFileCopyDlg::Begin(uint64_t bytes) {
    m_state.Begin(bytes);
    if (IsUiThread()) {
        RefreshProgress();
        PumpDialogMessages(this);
    } else {
        m_update.Request();
    }
    return m_state.Answer();
}

void SingleFileCopyDlg::RefreshIfDue() {
    if (!m_state.RefreshDue(kRefreshMs)) return;
    if (IsUiThread()) RefreshProgress();
    else m_update.Request();
}

int SingleFileCopyDlg::OnFilesDone() {
    m_state.MarkAllDone();
    if (IsUiThread()) RefreshProgress();
    else m_update.Request();
    // A fixed answer, unlike the other callbacks: a cancel is not reported from here.
    return 1;
}

int SingleFileCopyDlg::OnBytesDone(uint64_t n) {
    m_state.AddDone(n);
    RefreshIfDue();
    PumpDialogMessages(this);
    return m_state.Answer();
}

int SingleFileCopyDlg::OnBytesUndone(uint32_t n) {
    m_state.TakeBack(n);
    RefreshIfDue();
    PumpDialogMessages(this);
    return m_state.Answer();
}

int SingleFileCopyDlg::OnIsCancelled() {
    PumpDialogMessages(this);
    return m_state.Answer();
}

void SingleFileCopyDlg::RefreshProgress() {
    // Without a window there are no controls to write; the counts stay in m_state for a later
    // refresh.
    if (!IsCreated()) return;
    m_progress.SetPos(m_state.Percent());
    SetItemText(m_ids.remaining, m_state.RemainingText());
    ShowStatus();
    SetItemText(m_ids.percent, m_state.PercentText());
}

void SingleFileCopyDlg::Abort() {
    m_state.Cancel();
    SetWindowText(LoadStr(kStrCancelling));
    // The flag is never cleared, so one press is enough, and the button stays off until the writer
    // reaches a callback.
    EnableItem(IDCANCEL, false);
    PumpDialogMessages(this);
}
