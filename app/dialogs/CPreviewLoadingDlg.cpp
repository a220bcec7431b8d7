// Preview loading: the writer's worker stores the byte count; the window thread shows the percentage.
#include "CPreviewLoadingDlg.h"

#include <QPainter>

#include "app/UiHelpers.h"
#include "app/dialogs/CFilePreViewLoadingCallback.h"
#include "app/dialogs/CMessageBoxDlg.h"
#include "app/dialogs/ProgressTexts.h"
#include "engine/model/CFileNode.h"
#include "engine/model/IFileProperties.h"
#include "engine/writer/RecoveredFileWriter.h"
#include "platform/ui/MainWindow.h"
#include "platform/ui/Resources.h"
#include "platform/ui/Window.h"
#include "res/Dialogs.h"

using namespace velta::ui;
namespace ids = velta::res::preview_loading;

CPreviewLoadingDlg::CPreviewLoadingDlg(QWidget* parent, IStorageDevice* device, CFileNode* node, const std::string& tempPath)
    : DialogBase(velta::res::DialogTemplate(kTemplate), parent),
      m_device(device),
      m_node(node),
      m_tempPath(tempPath),
      m_abort(kCancelBitmaps[0], kCancelBitmaps[1], kCancelBitmaps[2], kCancelBitmaps[3]),
      m_close(449, 448, 450, 451),
      m_background(LoadSkinImage("mainbg2.png")),
      m_titleImage(LoadSkinImage("titlebk2.png")),
      m_update(this, [this] { RefreshProgress(); }) {
    BindControl(ids::kProgress, &m_progress);
    BindControl(IDCANCEL, &m_abort);
    BindControl(ids::kClose, &m_close);
    SetDragByTitleBand(true);
    SetSwallowEnterEscape(true);
}

CPreviewLoadingDlg::~CPreviewLoadingDlg() { DestroyWindow(); }

bool CPreviewLoadingDlg::OnInitDialog() {
    DialogBase::OnInitDialog();
    SetRoundRegion(this, 5, 5);
    m_close.setGeometry(QRect(QPoint(width() - 25, 7), m_close.BitmapSize()));
    SetWindowText(LoadStr(kStrLoadingTitle));
    m_abort.setGeometry(QRect(m_abort.geometry().topLeft(), m_abort.BitmapSize()));
    m_progress.SetBarColor(kProgressBarColor);
    m_progress.SetBkColor(kProgressBkColor);
    QWidget* owner = parentWidget() != nullptr ? parentWidget()->window() : MainWnd();
    if (owner != nullptr && owner != this && owner->isVisible()) move(owner->frameGeometry().center() - rect().center());
    show();

    CFilePreViewLoadingCallback callback(this);
    m_progress.SetRange32(0, 100);
    IFileProperties* props = m_node != nullptr ? m_node->GetProperties() : nullptr;
    const int64_t size = props != nullptr ? props->GetFileSize() : 0;
    Begin(size > 0 ? static_cast<uint64_t>(size) : 0);

    const int status = RunRecovery(&callback);
    if (m_closed) {
        // Closed while loading: the copy ran to its end, but nobody waits for the preview any more.
        EndDialog(IDCANCEL);
        return true;
    }
    if (status == kRecoverDone) {
        m_state.MarkAllDone();
        RefreshProgress();
        EndDialog(IDOK);
        return true;
    }
    if (status == kRecoverFailed) {
        CMessageBoxDlg box;
        ShowMessageBox(MB_INFORMATION_ICON, MB_BUTTON_OK, box, nullptr, LoadStr(kStrFailedToPreview), 0);
    }
    EndDialog(IDCANCEL);
    return true;
}

int CPreviewLoadingDlg::RunRecovery(IFileRecoverCallback* callback) {
    RecoverFileJob job;
    RecoverOneFile(callback, m_device, job, m_node, m_tempPath.c_str(), true, WaitForWorker);
    return job.result.load();
}

int CPreviewLoadingDlg::Begin(uint64_t bytes) {
    m_state.Begin(bytes);
    if (IsUiThread()) {
        RefreshProgress();
        PumpDialogMessages(this);
    } else {
        m_update.Request();
    }
    return m_state.Answer();
}

void CPreviewLoadingDlg::RefreshIfDue() {
    if (!m_state.RefreshDue(kRefreshMs)) return;
    if (IsUiThread()) RefreshProgress();
    else m_update.Request();
}

int CPreviewLoadingDlg::OnFilesDone() {
    m_state.MarkAllDone();
    if (IsUiThread()) RefreshProgress();
    else m_update.Request();
    return 1;
}

int CPreviewLoadingDlg::OnBytesDone(uint64_t n) {
    m_state.AddDone(n);
    RefreshIfDue();
    PumpDialogMessages(this);
    return m_state.Answer();
}

int CPreviewLoadingDlg::OnBytesUndone(uint32_t n) {
    m_state.TakeBack(n);
    RefreshIfDue();
    PumpDialogMessages(this);
    return m_state.Answer();
}

int CPreviewLoadingDlg::OnCurrentFile() {
    RefreshIfDue();
    PumpDialogMessages(this);
    return m_state.Answer();
}

int CPreviewLoadingDlg::OnIsCancelled() {
    PumpDialogMessages(this);
    return m_state.Answer();
}

void CPreviewLoadingDlg::RefreshProgress() {
    if (!IsCreated()) return;
    m_progress.SetPos(m_state.Percent());
    SetItemText(ids::kRemaining, m_state.RemainingText());
    SetItemText(ids::kStatus, LoadStr(kStrLoadingFile));
    SetItemText(ids::kPercent, m_state.PercentText());
}

bool CPreviewLoadingDlg::OnCommand(int id) {
    if (id == ids::kClose) {
        // Only the box goes; the flag stays clear, so the copy finishes and the temporary file is complete.
        m_closed = true;
        hide();
        return true;
    }
    if (id != IDCANCEL) return DialogBase::OnCommand(id);
    m_state.Cancel();
    SetWindowText(LoadStr(kStrCancelling));
    EnableItem(IDCANCEL, false);
    PumpDialogMessages(this);
    return true;
}

void CPreviewLoadingDlg::OnEraseBackground(QPainter& painter) {
    painter.fillRect(rect(), QColor(254, 254, 254));
    PaintSkinBackground(painter, rect(), m_background, m_titleImage);
}
