// About-box layout: close button at the top right, the OK button placed then hidden, the link moved down.
#include "CAboutProfessionalDlg.h"

#include <QLabel>
#include <QPainter>

#include "app/ProductInfo.h"
#include "app/UiHelpers.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/Resources.h"
#include "platform/ui/Seams.h"
#include "platform/ui/Text.h"
#include "platform/ui/Window.h"

using namespace velta::ui;

namespace {

// Builds the skinned about box and handles its clicks. The constructor prepares fonts and images
// and binds the two buttons to their ids; OnInitDialog then lays out everything from the window's
// actual size. Each label is looked up by id and skipped if the lookup gives null, so a template
// without one still opens. OnCommand handles the close button and the link itself and passes other
// ids to CSearchSuperDlg.
constexpr int kPictureBitmap = 400;
constexpr int kLinkExtraHeight = 30;

}  // namespace

CAboutProfessionalDlg::CAboutProfessionalDlg()
    : CSearchSuperDlg(kTemplate, nullptr),
      m_productFont(MakeFont("Arial", 15)),
      m_buttonFont(MakeFont("Arial", 20)),
      m_titleFont(MakeFont("Arial", 17)),
      m_ok(153, 154, 214, 156, 331),
      m_close(449, 448, 450, 451),
      m_background(LoadSkinImage("mainbg2.png")),
      m_titleImage(LoadSkinImage("titlebk2.png")) {
    BindControl(IDOK, &m_ok);
    BindControl(kClose, &m_close);
    SetDragByTitleBand(true);
}

bool CAboutProfessionalDlg::OnInitDialog() {
    CSearchSuperDlg::OnInitDialog();
    CentreOverOwner();
    SetRoundRegion(this, 5, 5);
    const int w = width();
    const int h = height();
    // The left edge stays 25 pixels from the right border: in a 400 pixel wide box it is at x =
    // 375.
    m_close.setGeometry(QRect(QPoint(w - 25, 3), m_close.BitmapSize()));
    const QSize ok = m_ok.GetBitmapSize();
    m_ok.setGeometry(QRect(QPoint((w - ok.width()) / 2, h - ok.height() - 10), ok));
    m_ok.hide();  // the box closes through its close button, Enter or Escape

    if (auto* picture = ItemAs<QLabel>(kPicture)) picture->setPixmap(LoadBitmapRes(kPictureBitmap));
    if (auto* product = ItemAs<QLabel>(kProductLine)) {
        product->setFont(m_productFont);
        product->setText(Qs(kProductVersionLine));
    }
    if (auto* link = ItemAs<QLabel>(kLink)) {
        const std::string address = ProductWebPage();
        link->setText(Qs(address));
        link->setFont(MakeFont("MS Shell Dlg", 13, kFontNormal, true));
        link->setStyleSheet(QStringLiteral("color: rgb(0, 0, 255);"));
        link->setCursor(Qt::PointingHandCursor);
        const QRect r = link->geometry();
        // Position is fixed and the width is kept, but the height grows by kLinkExtraHeight: a
        // label 20 high becomes 50.
        link->setGeometry(53, 135, r.width(), r.height() + kLinkExtraHeight);
        link->show();
    }
    m_ok.setFont(m_buttonFont);
    if (auto* title = ItemAs<QLabel>(kTitleLabel)) {
        title->setFont(m_titleFont);
        // Half of the 204 pixel width is 102, which centres the title: with w = 400 it spans 98 to
        // 302.
        title->setGeometry(w / 2 - 102, 0, 204, 22);
        title->setText(Qs(kProductName));
        title->setStyleSheet(QStringLiteral("color: white;"));
    }
    return true;
}

bool CAboutProfessionalDlg::OnCommand(int id) {
    if (id == kClose) {
        // Closing by this button ends the dialog with the same result code as OK.
        EndDialog(IDOK);
        return true;
    }
    if (id == kLink) {
        GetShell().OpenUrl(ProductWebPage());
        return true;
    }
    return CSearchSuperDlg::OnCommand(id);
}

void CAboutProfessionalDlg::OnEraseBackground(QPainter& painter) {
    // The plain fill must come first, or it would cover the skin images.
    painter.fillRect(rect(), QColor(254, 254, 254));
    PaintSkinBackground(painter, rect(), m_background, m_titleImage);
}
