// The RTF window: the file read into the rich edit, the caret at the start, the edit filling the window.
#include "views/preview/CRtfPreviewerDlg.h"

#include <QIcon>
#include <QTextCursor>

#include "platform/ui/MainWindow.h"
#include "platform/ui/Resources.h"
#include "views/preview/RtfTextDocument.h"

namespace ids = velta::res::preview_rtf;

namespace {

// Shows one RTF file in a read-only rich edit that fills a resizable dialog. OnInitDialog does the
// loading, so the path and title must be set before the dialog is created.
constexpr int kProgramIcon = 128;

}  // namespace

CRtfPreviewerDlg::CRtfPreviewerDlg(QWidget* parent) : DialogBase(ids::kTemplate, parent) {
    BindControl(ids::kRichEdit, &m_richEdit);
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMaximizeButtonHint |
                   Qt::WindowCloseButtonHint);
    setSizeGripEnabled(true);
}

// Done here because the rich edit and the strings still exist in this body; by the time the base
// destructor runs they are gone.
CRtfPreviewerDlg::~CRtfPreviewerDlg() { DestroyWindow(); }

bool CRtfPreviewerDlg::OnInitDialog() {
    DialogBase::OnInitDialog();
    setWindowIcon(QIcon(velta::ui::LoadBitmapRes(kProgramIcon)));
    m_richEdit.setReadOnly(true);
    m_richEdit.setLineWrapMode(QTextEdit::WidgetWidth);
    velta::views::LoadRtfFile(m_path, *m_richEdit.document());
    SetWindowText(m_title);
    // Centred over the parent's top-level window, or over the main window when there is no parent.
    QWidget* over = parentWidget() != nullptr ? parentWidget()->window() : velta::ui::MainWnd();
    if (over != nullptr) move(over->geometry().center() - QPoint(width() / 2, height() / 2));
    m_richEdit.setGeometry(rect());
    m_richEdit.moveCursor(QTextCursor::Start);
    m_richEdit.ensureCursorVisible();
    return true;
}

void CRtfPreviewerDlg::resizeEvent(QResizeEvent* e) {
    DialogBase::resizeEvent(e);
    // A resize can arrive before the dialog is created; OnInitDialog sets the first geometry
    // itself.
    if (IsCreated()) m_richEdit.setGeometry(rect());
}
