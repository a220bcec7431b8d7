// Preview loading: the writer's worker stores the byte count; the window thread shows the percentage.
#include "CPreviewLoadingDlg.h"

#include <QPainter>

#include "app/UiHelpers.h"
#include "app/dialogs/CFilePreViewLoadingCallback.h"
#include "app/dialogs/CMessageBoxDlg.h"
#include "app/dialogs/ProgressTexts.h"
#include "engine/writer/RecoveredFileWriter.h"
#include "platform/ui/MainWindow.h"
#include "platform/ui/Resources.h"
#include "platform/ui/Window.h"

using namespace velta::ui;
namespace ids = velta::res::preview_loading;

// Runs the copy of one file inside its own initialisation, so DoModal returns only after the
// writer has finished. OnInitDialog lays out and shows the box, then blocks in CopyFile; meanwhile
// the callback calls back into this object, and OnCommand records what the user pressed. Two
// outcomes are kept apart: Abort changes the answer the writer gets, while closing sets m_closed,
// which is read only after CopyFile has returned.
CPreviewLoadingDlg::CPreviewLoadingDlg(QWidget* parent, IStorageDevice* device, CFileNode* node, const std::string& tempPath)
    : SingleFileCopyDlg(kTemplate, parent, device, node, tempPath, {ids::kProgress, ids::kRemaining, ids::kPercent}),
      m_close(449, 448, 450, 451),
      m_background(LoadSkinImage("mainbg2.png")),
      m_titleImage(LoadSkinImage("titlebk2.png")) {
    BindControl(ids::kClose, &m_close);
    SetDragByTitleBand(true);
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
    CentreOver(parentWidget() != nullptr ? parentWidget()->window() : MainWnd());
    show();

    CFilePreViewLoadingCallback callback(this);
    const int status = CopyFile(&callback);
    // Tested before the status, so closing wins over it: a finished copy still ends as IDCANCEL,
    // and a failed one shows no message.
    if (m_closed) {
        // Closed while loading: the copy ran to its end, but nobody waits for the preview any more.
        EndDialog(IDCANCEL);
        return true;
    }
    if (status == kRecoverDone) {
        EndDialog(IDOK);
        return true;
    }
    // Only a real failure is announced; a status that is neither done nor failed falls through to
    // IDCANCEL in silence.
    if (status == kRecoverFailed) {
        CMessageBoxDlg box;
        ShowMessageBox(MB_INFORMATION_ICON, MB_BUTTON_OK, box, nullptr, LoadStr(kStrFailedToPreview), 0);
    }
    EndDialog(IDCANCEL);
    return true;
}

int CPreviewLoadingDlg::OnCurrentFile() {
    RefreshIfDue();
    PumpDialogMessages(this);
    // Read after the pump, so an abort set during it is already in this answer.
    return m_state.Answer();
}

void CPreviewLoadingDlg::ShowStatus() { SetItemText(ids::kStatus, LoadStr(kStrLoadingFile)); }

bool CPreviewLoadingDlg::OnCommand(int id) {
    if (id == ids::kClose) {
        // Only the box goes; the flag stays clear, so the copy finishes and the temporary file is complete.
        m_closed = true;
        // Hidden, not ended: OnInitDialog is still inside CopyFile and its callback points at this
        // object. EndDialog follows when the copy returns.
        hide();
        return true;
    }
    if (id != IDCANCEL) return DialogBase::OnCommand(id);
    Abort();
    return true;
}

void CPreviewLoadingDlg::OnEraseBackground(QPainter& painter) {
    painter.fillRect(rect(), QColor(254, 254, 254));
    PaintSkinBackground(painter, rect(), m_background, m_titleImage);
}
