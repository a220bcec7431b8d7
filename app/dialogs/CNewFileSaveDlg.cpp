// Save result: texts and picture by the counts, fixed places, and the folder link through the desktop seam.
#include "CNewFileSaveDlg.h"

#include <QLabel>
#include <QPainter>

#include "app/UiHelpers.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/Resources.h"
#include "platform/ui/Text.h"
#include "platform/ui/Window.h"

using namespace velta::ui;

namespace {

// Reports how a save ended and offers a link to the output folders, in a modeless window that can
// be used again. Open takes the main window's lock and creates the window if needed; the owner
// then sets the path and the result. LayoutControls belongs after SetResult, because the space
// given to the link depends on whether failures are shown. ShowCentred brings the window up, and
// closing it only hides it and releases the lock, so the next Open finds the same window.
constexpr int kFailuresTop = 205;

}  // namespace

CNewFileSaveDlg::CNewFileSaveDlg()
    : CSearchSuperDlg(kTemplate, nullptr),
      m_link(1),
      m_close(449, 448, 450, 451),
      m_ok(153, 154, 214, 156, 331),
      m_textFont(MakeFont("Arial", 17)),
      m_font18(MakeFont("Arial", 18)),
      m_titleFont(MakeFont("Arial", 20, kFontBold)),
      m_buttonFont(MakeFont("Arial", 22, kFontBold)),
      m_background(LoadSkinImage("mainbg2.png")),
      m_titleImage(LoadSkinImage("titlebk2.png")) {
    m_link.SetLinkTarget(" ");
    BindControl(kLink, &m_link);
    BindControl(kClose, &m_close);
    BindControl(kOk, &m_ok);
    SetDragByTitleBand(true);
}

CNewFileSaveDlg::~CNewFileSaveDlg() {
    m_mainLocked.reset();
    DestroyWindow();
}

bool CNewFileSaveDlg::OnInitDialog() {
    CSearchSuperDlg::OnInitDialog();
    SetRoundRegion(this, 5, 5);
    m_close.setGeometry(QRect(QPoint(width() - 25, 7), m_close.BitmapSize()));
    // The OK button starts disabled and hidden; the caption button closes the window.
    m_ok.setEnabled(false);
    m_ok.hide();
    m_ok.setFont(m_buttonFont);
    m_link.setCursor(Qt::PointingHandCursor);
    if (auto* picture = ItemAs<QLabel>(kPicture)) {
        // m_pictureId starts as the success picture, so there is one to show before SetResult
        // chooses.
        picture->setPixmap(LoadBitmapRes(m_pictureId));
        picture->setGeometry(30, 60, 58, 58);
    }
    if (auto* title = ItemAs<QLabel>(kTitle)) {
        title->setFont(m_titleFont);
        title->setText(Qs(LoadStr(kStrSavingCompleted)));
    }
    for (int id : {kCount, kSavedIn, kLink, kSentence, kFailures}) {
        if (QWidget* w = Item(id)) w->setFont(m_textFont);
    }
    return true;
}

void CNewFileSaveDlg::Open() {
    // A second Open before the window is closed keeps the lock already held.
    if (!m_mainLocked) m_mainLocked.emplace();
    if (!IsCreated()) Create();
    // Undoes the disabling done by OnClose; without it a reused window would take no input.
    setEnabled(true);
}

void CNewFileSaveDlg::SetSavePath(const std::string& folder) {
    m_link.SetFilesToSelect(m_outputFolders);
    m_link.setText(Qs(DisplayPath(folder)));
    m_link.show();
    m_link.SetUnderlineMode(CHyperLink::kUnderlineAlways);
    // The target is the whole folder path, while the text above may be shortened.
    m_link.SetLinkTarget(folder);
}

void CNewFileSaveDlg::SetResult(int recovered, int toRecover, const std::vector<RecoveryFailure>& failures) {
    const SaveResultLook look = SaveResultFor(recovered, toRecover, failures);
    SetItemText(kSentence, LoadStr(look.sentenceId));
    m_pictureId = look.bitmapId;
    if (auto* picture = ItemAs<QLabel>(kPicture)) {
        picture->setPixmap(LoadBitmapRes(m_pictureId));
        picture->update();
    }
    SetItemText(kCount, look.countText);
    SetItemText(kFailures, look.failureText);
    // Remembered for LayoutControls, which cuts the link from 100 pixels to 26 when the failures
    // need the room below it.
    m_failuresShown = !look.failureText.empty();
    ShowItem(kFailures, m_failuresShown);
    UpdateData(false);
}

void CNewFileSaveDlg::LayoutControls() {
    const int w = width();
    MoveItem(kPicture, QRect(30, 70, 58, 58));
    MoveItem(kTitle, QRect(113, 69, 235, 28));
    // The count and the saved-in label share the column at 363, and w - 368 leaves 5 pixels free
    // at the right edge.
    MoveItem(kCount, QRect(363, 69, w - 368, 28));
    MoveItem(kSentence, QRect(113, 113, 235, 65));
    MoveItem(kSavedIn, QRect(363, 113, w - 368, 65));
    // The failures go under the link, which then keeps only its line.
    MoveItem(kLink, QRect(113, 179, w - 180, m_failuresShown ? kFailuresTop - 179 : 100));
    // Takes what is left down to 8 pixels above the bottom: a window 300 high gives 300 - 205 - 8
    // = 87.
    MoveItem(kFailures, QRect(113, kFailuresTop, w - 130, height() - kFailuresTop - 8));
}

void CNewFileSaveDlg::ShowCentred(QWidget* over) {
    show();
    // Without a widget to stand over, the main window is used. If the owner is hidden or is this
    // window, the position is left alone.
    QWidget* owner = over != nullptr ? over->window() : MainWnd();
    if (owner != nullptr && owner != this && owner->isVisible()) move(owner->frameGeometry().center() - rect().center());
    raise();
    activateWindow();
}

bool CNewFileSaveDlg::OnCommand(int id) {
    // These ids do not reach the base class, so the window is hidden by OnClose and stays
    // available.
    if (id == kClose || id == kOk || id == IDCANCEL || id == IDOK) {
        OnClose();
        return true;
    }
    return CSearchSuperDlg::OnCommand(id);
}

void CNewFileSaveDlg::OnClose() {
    hide();
    setEnabled(false);
    // The lock is dropped before the main window is raised, so it can take input again when it
    // becomes active.
    m_mainLocked.reset();
    if (QWidget* main = MainWnd()) {
        main->raise();
        main->activateWindow();
    }
}

void CNewFileSaveDlg::OnEraseBackground(QPainter& painter) {
    painter.fillRect(rect(), QColor(254, 254, 254));
    PaintSkinBackground(painter, rect(), m_background, m_titleImage);
}
