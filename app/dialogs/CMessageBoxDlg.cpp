// Message-box layout: 445 x 250 with rounded corners, the picture, title and text places, buttons by mask.
#include "CMessageBoxDlg.h"

#include <QPainter>
#include <algorithm>
#include <optional>

#include "app/UiHelpers.h"
#include "app/dialogs/ProgressTexts.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/Resources.h"
#include "platform/ui/Seams.h"
#include "platform/ui/Text.h"
#include "platform/ui/Window.h"
#include "storage/device/IStorageDevice.h"

using namespace velta::ui;

namespace {

// Shows a modal question or notice and reduces the answer to IDOK or IDCANCEL. The caller's fields
// must be filled before DoModal, because the layout reads them once, while the window is set up.
// Setup places the picture and texts, applies the offsets, grows the box for a long text and then
// places the buttons against the final height. Clicks and Enter come back through OnCommand, which
// ends the box with the result. A scripted answer skips all of this, and no window is made.
constexpr int kWidth = 445;
constexpr int kHeight = 250;
// The icon's number is added to this: 0, the warning, loads bitmap 504 and 4, the question, loads
// 508.
constexpr int kFirstIconBitmap = 504;
constexpr int kIconKinds = 5;
constexpr int kButtonMargin = 10;
constexpr int kTextGap = 6;

}  // namespace

CMessageBoxDlg::CMessageBoxDlg()
    : CSearchSuperDlg(kTemplate, nullptr),
      m_ok(581, 582, 583, 584, 331),
      m_close(449, 448, 450, 451),
      m_cancel(581, 585, 586, 584, 332),
      m_yes(581, 582, 583, 584, 329),
      m_no(581, 585, 586, 584, 330),
      m_titleFont(MakeFont("Arial", 17)),
      m_buttonFont(MakeFont("Arial", 20)),
      m_textFont(MakeFont("Arial", 20)),
      m_background(LoadSkinImage("mainbg2.png")),
      m_titleImage(LoadSkinImage("titlebk2.png")) {
    // OK and Cancel sit on the standard dialog ids, while Yes and No have ids of their own that
    // OnCommand turns into IDOK and IDCANCEL.
    BindControl(IDOK, &m_ok);
    BindControl(IDCANCEL, &m_cancel);
    BindControl(kClose, &m_close);
    BindControl(kPicture, &m_picture);
    BindControl(kYes, &m_yes);
    BindControl(kNo, &m_no);
    BindControl(kTitle, &m_titleLine);
    BindControl(kText, &m_textLine);
    SetDragByTitleBand(true);
}

int CMessageBoxDlg::DoModal() {
    if (auto scripted = ScriptedMessageBoxAnswer({m_icon, m_buttons, m_title, m_text})) return *scripted;
    return CSearchSuperDlg::DoModal();
}

bool CMessageBoxDlg::OnInitDialog() {
    CSearchSuperDlg::OnInitDialog();
    setGeometry(0, 0, kWidth, kHeight);
    CentreOverOwner();
    SetRoundRegion(this, 5, 5);
    const int w = width();
    const int h = height();

    // An icon outside 0 to 4, such as the initial -1, leaves the picture empty instead of loading
    // an unrelated bitmap.
    m_picture.setPixmap(m_icon >= 0 && m_icon < kIconKinds ? LoadBitmapRes(kFirstIconBitmap + m_icon) : QPixmap());
    m_picture.setGeometry(30, 88, 48, 48);

    m_titleLine.setFont(m_titleFont);
    m_textLine.setFont(m_textFont);
    for (CTextCenterButtonPlus* b : {&m_ok, &m_cancel, &m_yes, &m_no}) b->setFont(m_buttonFont);

    m_titleLine.setVisible(!m_title.empty());
    m_titleLine.setText(Qs(m_title));
    m_titleLine.setGeometry(30, 60, w - 80, 30);

    m_textLine.setText(Qs(m_text));
    m_textLine.setWordWrap(true);
    m_textLine.setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_textLine.setGeometry(108, 102, w - 128, h - 135);
    m_textLine.show();

    m_close.setGeometry(QRect(QPoint(w - 25, 7), m_close.BitmapSize()));
    m_close.show();
    // A caption button, as on a system box: Tab moves between the answers only.
    m_close.setFocusPolicy(Qt::NoFocus);

    // The offsets shift the fixed places, so they come after setGeometry, and before GrowForText,
    // which measures from the text's final top.
    if (m_pictureOffset != 0) m_picture.move(m_picture.x(), m_picture.y() + m_pictureOffset);
    if (m_textOffset != 0) m_textLine.move(m_textLine.x(), m_textLine.y() + m_textOffset);
    if (m_titleOffset != 0) m_titleLine.move(m_titleLine.x(), m_titleLine.y() + m_titleOffset);
    // Growing must come first, as PlaceButtons measures up from the bottom edge.
    GrowForText();
    PlaceButtons();
    // Has to follow PlaceButtons, which decides whether No is shown at all.
    if ((m_buttons & MB_DEFAULT_NO) != 0 && !m_no.isHidden()) m_no.setFocus(Qt::OtherFocusReason);
    return true;
}

// The fixed box holds a few lines; a longer text would run under the buttons, so the box grows down to hold it.
void CMessageBoxDlg::GrowForText() {
    if ((m_buttons & (MB_BUTTON_OK | MB_BUTTON_CANCEL | MB_BUTTON_YES | MB_BUTTON_NO)) == 0) return;
    const int buttonTop = height() - m_yes.GetBitmapSize().height() - kButtonMargin;
    const int wrapped = m_textLine.heightForWidth(m_textLine.width());
    // With 40-pixel buttons the row starts at 250 - 40 - 10 = 200. A text at 102 that wraps to 150
    // pixels needs 102 + 150 + 6 = 258, so the box grows by 58 to 308.
    const int overflow = m_textLine.y() + wrapped + kTextGap - buttonTop;
    if (overflow <= 0) return;
    setGeometry(0, 0, width(), height() + overflow);
    CentreOverOwner();
    // The rounded region was cut for the old height and would clip the added part.
    SetRoundRegion(this, 5, 5);
    m_textLine.resize(m_textLine.width(), std::max(m_textLine.height(), wrapped));
}

void CMessageBoxDlg::PlaceButtons() {
    const int w = width();
    const int h = height();
    // Without the default-No bit, a Yes/No mask of 26 compares as 10 and still matches the pair
    // below.
    const uint16_t buttons = m_buttons & ~MB_DEFAULT_NO;
    m_ok.setVisible(m_buttons & MB_BUTTON_OK);
    m_cancel.setVisible(m_buttons & MB_BUTTON_CANCEL);
    m_yes.setVisible(m_buttons & MB_BUTTON_YES);
    m_no.setVisible(m_buttons & MB_BUTTON_NO);
    CTextCenterButtonPlus* shown[4];
    int count = 0;
    for (CTextCenterButtonPlus* b : {&m_ok, &m_cancel, &m_yes, &m_no}) {
        // isHidden tells the button's own state; isVisible would also be false while the dialog
        // itself is not yet on screen.
        if (!b->isHidden()) shown[count++] = b;
    }
    if (count == 1) {
        const QSize s = shown[0]->GetBitmapSize();
        shown[0]->MoveButton((w - s.width()) / 2, h - s.height() - kButtonMargin);
        return;
    }
    // No buttons, or three and more, keep the template's places.
    if (count != 2) return;
    CTextCenterButtonPlus* first = nullptr;
    CTextCenterButtonPlus* second = nullptr;
    if (buttons == (MB_BUTTON_OK | MB_BUTTON_CANCEL)) first = &m_ok, second = &m_cancel;
    else if (buttons == (MB_BUTTON_YES | MB_BUTTON_NO)) first = &m_yes, second = &m_no;
    else return;  // any other pair keeps the template's places
    const QSize a = first->GetBitmapSize();
    const QSize b = second->GetBitmapSize();
    // The pair stands 20 pixels either side of the middle: at width 445 the first ends at 202 and
    // the second starts at 242.
    first->MoveButton(w / 2 - a.width() - 20, h - a.height() - kButtonMargin);
    second->MoveButton(w / 2 + 20, h - b.height() - kButtonMargin);
}

bool CMessageBoxDlg::OnCommand(int id) {
    // Enter comes as the dialog's OK: with No the default it answers Yes only where the user moved to Yes.
    if (id == IDOK && (m_buttons & MB_DEFAULT_NO) != 0 && !m_ok.isVisible()) {
        EndDialog(m_yes.hasFocus() ? IDOK : IDCANCEL);
        return true;
    }
    // Yes ends like OK, and No or the caption button like Cancel, so callers test for IDOK
    // whatever the mask.
    if (id == kYes) {
        EndDialog(IDOK);
        return true;
    }
    if (id == kNo || id == kClose) {
        EndDialog(IDCANCEL);
        return true;
    }
    return CSearchSuperDlg::OnCommand(id);
}

void CMessageBoxDlg::OnEraseBackground(QPainter& painter) {
    painter.fillRect(rect(), QColor(254, 254, 254));
    PaintSkinBackground(painter, rect(), m_background, m_titleImage);
}

int ShowMessageBox(int icon, uint16_t buttons, CMessageBoxDlg& box, const char* title, const std::string& text, int textOffset) {
    box.m_icon = icon;
    box.m_buttons = buttons;
    box.m_text = text;
    // A std::string cannot be assigned a null pointer, so no title becomes an empty one, which
    // hides the title line.
    box.m_title = title != nullptr ? title : "";
    box.m_pictureOffset = 0;
    box.m_titleOffset = 0;
    box.m_textOffset = textOffset;
    return box.DoModal();
}

bool ShowDeviceGoneMessage(IStorageDevice* device) {
    // The optional keeps a device gone at sector 0 apart from one that is not gone. A null device
    // counts as not gone.
    const std::optional<uint64_t> gone = device != nullptr ? device->GoneAtSector() : std::nullopt;
    if (!gone) return false;
    CMessageBoxDlg box;
    ShowMessageBox(MB_WARNING_ICON, MB_BUTTON_OK, box, nullptr, DeviceGoneText(*gone), 0);
    return true;
}
