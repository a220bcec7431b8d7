// New-version dialog layout by its offsets and flags, its picture by kind, and the guarded opening of the link.
#include "CCheckingNewVersionDlg.h"

#include <QLabel>
#include <QPainter>

#include "app/ProductInfo.h"
#include "app/UiHelpers.h"
#include "platform/Log.h"
#include "platform/ui/Resources.h"
#include "platform/ui/Seams.h"
#include "platform/ui/Text.h"
#include "platform/ui/Window.h"

using namespace velta::ui;

namespace {

// Lays out the new-version dialog from public fields that its owner fills in before it opens.
// OnInitDialog reads the message, offsets, picture kind and button flags once, so later changes to
// them do not reach the controls from here; m_link is read only when Upgrade is pressed. OnCommand
// turns the buttons into results: IDOK after Upgrade, IDCANCEL for the other two.
constexpr int kCloseNormal = 449;
constexpr int kCloseHover = 448;
constexpr int kClosePressed = 450;
constexpr int kCloseDisabled = 451;
constexpr int kTextOk = 331;
constexpr int kTextCancel = 332;
constexpr int kPictureSide = 75;

}  // namespace

CCheckingNewVersionDlg::CCheckingNewVersionDlg()
    : CSearchSuperDlg(kTemplate, nullptr),
      m_link(ProductWebPage()),
      m_close(kCloseNormal, kCloseHover, kClosePressed, kCloseDisabled),
      m_background(LoadSkinImage("mainbg2.png")),
      m_titleImage(LoadSkinImage("titlebk2.png")) {
    BindControl(kUpgrade, &m_upgrade);
    BindControl(kSecond, &m_second);
    BindControl(kClose, &m_close);
    BindControl(kPicture, &m_picture);
    SetDragByTitleBand(true);
}

std::string CCheckingNewVersionDlg::PictureFile(int kind) {
    switch (kind) {
    case kWaiting: return "waitupgrade.gif";
    case kUpgradePicture: return "upupgrade.bmp";
    case kInformation: return "infoupgrade.bmp";
    default: return {};
    }
}

bool CCheckingNewVersionDlg::OnInitDialog() {
    CSearchSuperDlg::OnInitDialog();
    CentreOverOwner();
    SetRoundRegion(this, 5, 5);
    const int w = width();
    const int h = height();
    m_close.setGeometry(QRect(QPoint(w - 25, 4), m_close.BitmapSize()));
    m_picture.setGeometry(23, 65 + m_pictureOffset, kPictureSide, kPictureSide);
    if (auto* message = ItemAs<QLabel>(kMessage)) {
        // The message ends at h - 58 whatever the offset, 20 pixels above the buttons. With h =
        // 250 and an offset of 10 it starts at 75 and is 117 high; the lower bound of 0 prevents a
        // negative height in a short window.
        message->setGeometry(120, 65 + m_textOffset, w - 140, std::max(0, h - m_textOffset - 123));
        message->setWordWrap(true);
        message->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        // An empty message leaves the label's existing text in place.
        if (!m_message.empty()) message->setText(Qs(m_message));
    }
    m_upgrade.setGeometry(w - 200, h - 38, 80, 28);
    m_upgrade.setText(Qs(LoadStr(339)));
    // Hiding Upgrade does not move the second button, whose place depends only on the window size.
    m_upgrade.setVisible(m_showUpgrade != 0);
    m_second.setGeometry(w - 100, h - 38, 80, 28);
    m_second.setText(Qs(LoadStr(m_secondIsCancel ? kTextCancel : kTextOk)));

    const std::string file = PictureFile(m_pictureKind);
    // A kind without a file never reaches the loader. Such a kind, or a load that does not answer
    // 1, leaves the picture released and hidden.
    if (!file.empty() && m_picture.LoadFromFile(GetSkinFilePath(file)) == 1) {
        m_picture.show();
        m_picture.StartDrawing();
    } else {
        m_picture.ReleasePicture();
        m_picture.hide();
    }
    return true;
}

void CCheckingNewVersionDlg::OpenLink() {
    if (m_link.empty()) return;
    // The link came from the network: only a web address goes to the desktop, never a local file or program.
    if (!IsWebAddress(m_link)) {
        LogInfo("Update check: refused to open a download link that is not a web address");
        return;
    }
    GetShell().OpenUrl(m_link);
}

bool CCheckingNewVersionDlg::OnCommand(int id) {
    switch (id) {
    case kUpgrade:
        OpenLink();
        // The dialog closes with IDOK even when OpenLink opened nothing.
        EndDialog(IDOK);
        return true;
    case kSecond:
    case kClose:
        // The result is IDCANCEL even when the second button is labelled OK, so callers can tell
        // Upgrade apart.
        EndDialog(IDCANCEL);
        return true;
    default: return CSearchSuperDlg::OnCommand(id);
    }
}

void CCheckingNewVersionDlg::OnEraseBackground(QPainter& painter) {
    painter.fillRect(rect(), QColor(254, 254, 254));
    PaintSkinBackground(painter, rect(), m_background, m_titleImage);
}
