// Single-file recovery: the writer's worker stores the byte count; the window thread shows the percentage.
#include "CRBClickRecoverFileDlg.h"

#include "app/dialogs/CMessageBoxDlg.h"
#include "app/dialogs/CRBClickRecoverFileCallback.h"
#include "app/dialogs/ProgressTexts.h"
#include "engine/model/CFileNode.h"
#include "engine/model/IFileProperties.h"
#include "engine/writer/RecoveredFileWriter.h"
#include "platform/ui/Resources.h"
#include "platform/ui/UiClock.h"
#include "res/Dialogs.h"

using namespace velta::ui;
namespace ids = velta::res::recover_file;

CRBClickRecoverFileDlg::CRBClickRecoverFileDlg(QWidget* parent, IStorageDevice* device, CFileNode* node,
                                               const std::string& targetPath)
    : DialogBase(velta::res::DialogTemplate(kTemplate), parent),
      m_device(device),
      m_node(node),
      m_targetPath(targetPath),
      m_abort(kCancelBitmaps[0], kCancelBitmaps[1], kCancelBitmaps[2], kCancelBitmaps[3]),
      m_update(this, [this] { RefreshProgress(); }) {
    BindControl(ids::kProgress, &m_progress);
    BindControl(IDCANCEL, &m_abort);
    SetBackgroundColor(RGB(236, 233, 216));
    SetSwallowEnterEscape(true);
    m_fileName = LoadStr(kStrRecover);  // until the file's name is known
}

CRBClickRecoverFileDlg::~CRBClickRecoverFileDlg() { DestroyWindow(); }

bool CRBClickRecoverFileDlg::OnInitDialog() {
    DialogBase::OnInitDialog();
    SetWindowText(LoadStr(kStrRecoveringTitle));
    m_abort.setGeometry(QRect(m_abort.geometry().topLeft(), m_abort.BitmapSize()));
    if (QWidget* owner = parentWidget() != nullptr ? parentWidget()->window() : nullptr; owner != nullptr && owner->isVisible()) {
        move(owner->frameGeometry().center() - rect().center());
    }
    show();

    CRBClickRecoverFileCallback callback(this);
    m_progress.SetRange32(0, 100);
    IFileProperties* props = m_node != nullptr ? m_node->GetProperties() : nullptr;
    const int64_t size = props != nullptr ? props->GetFileSize() : 0;
    Begin(size > 0 ? static_cast<uint64_t>(size) : 0);
    {
        std::lock_guard<std::mutex> hold(m_nameLock);
        if (props != nullptr && props->GetName() != nullptr) m_fileName = props->GetName();
    }
    RefreshIfDue();
    PumpDialogMessages(this);

    const int status = RunRecovery(&callback);
    if (status == kRecoverDone) {
        m_state.MarkAllDone();
        RefreshProgress();
        EndDialog(IDOK);
        return true;
    }
    if (status == kRecoverFailed) {
        CMessageBoxDlg box;
        ShowMessageBox(MB_WARNING_ICON, MB_BUTTON_OK, box, nullptr, LoadStr(kStrFailedToRecoverFile), 0);
    }
    EndDialog(IDCANCEL);
    return true;
}

int CRBClickRecoverFileDlg::RunRecovery(IFileRecoverCallback* callback) {
    RecoverFileJob job;
    RecoverOneFile(callback, m_device, job, m_node, m_targetPath.c_str(), true, WaitForWorker);
    return job.result.load();
}

int CRBClickRecoverFileDlg::Begin(uint64_t bytes) {
    m_state.Begin(bytes);
    if (IsUiThread()) {
        RefreshProgress();
        PumpDialogMessages(this);
    } else {
        m_update.Request();
    }
    return m_state.Answer();
}

void CRBClickRecoverFileDlg::RefreshIfDue() {
    if (!m_state.RefreshDue(kRefreshMs)) return;
    if (IsUiThread()) RefreshProgress();
    else m_update.Request();
}

int CRBClickRecoverFileDlg::OnFilesDone() {
    m_state.MarkAllDone();
    if (IsUiThread()) RefreshProgress();
    else m_update.Request();
    return 1;
}

int CRBClickRecoverFileDlg::OnBytesDone(uint64_t n) {
    m_state.AddDone(n);
    RefreshIfDue();
    PumpDialogMessages(this);
    return m_state.Answer();
}

int CRBClickRecoverFileDlg::OnBytesUndone(uint32_t n) {
    m_state.TakeBack(n);
    RefreshIfDue();
    PumpDialogMessages(this);
    return m_state.Answer();
}

int CRBClickRecoverFileDlg::OnCurrentFile(const char* name) {
    {
        std::lock_guard<std::mutex> hold(m_nameLock);
        m_fileName = name != nullptr ? name : "";
    }
    RefreshIfDue();
    PumpDialogMessages(this);
    return m_state.Answer();
}

int CRBClickRecoverFileDlg::OnIsCancelled() {
    PumpDialogMessages(this);
    return m_state.Answer();
}

void CRBClickRecoverFileDlg::RefreshProgress() {
    if (!IsCreated()) return;
    m_progress.SetPos(m_state.Percent());
    std::string name;
    {
        std::lock_guard<std::mutex> hold(m_nameLock);
        name = m_fileName;
    }
    SetItemText(ids::kRemaining, m_state.RemainingText());
    SetItemText(ids::kFileName, name);
    SetItemText(ids::kPercent, m_state.PercentText());
}

bool CRBClickRecoverFileDlg::OnCommand(int id) {
    if (id != IDCANCEL) return DialogBase::OnCommand(id);
    // Abort asks nothing: the copy ends at the writer's next callback.
    m_state.Cancel();
    SetWindowText(LoadStr(kStrCancelling));
    EnableItem(IDCANCEL, false);
    PumpDialogMessages(this);
    return true;
}
