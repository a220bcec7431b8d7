// The legend: a rounded frameless box with a dark frame, a grey gradient title band and the legend picture.
#include "views/browser/CAttributesStates.h"

#include <QLabel>
#include <QPainter>

#include "app/ProductInfo.h"
#include "app/UiHelpers.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/Resources.h"
#include "platform/ui/Text.h"
#include "platform/ui/Window.h"

using namespace velta::ui;

namespace {

// Shows the legend as a modal dialog whose background is painted by hand. The constructor binds
// the close button and turns on dragging by the title band; OnInitDialog then places button, title
// and picture once the base class has set the dialog up. PaintLegendFrame works from width and
// height alone, and its band height of 30 is what the title and button positions are fitted to.
constexpr int kLegendBitmap = 439;
constexpr ColorRef kFrame = 0x4A403B;
constexpr ColorRef kBody = 0xF1F1F1;
constexpr ColorRef kBandTop = 0xE4E4E4;
constexpr ColorRef kBandBottom = 0xC8C8C8;
constexpr ColorRef kBandLine = 0xB7B4B0;
constexpr int kBand = 30;
constexpr int kCorner = 9;

QColor Colour(ColorRef c) { return FromColorRef(c); }

}  // namespace

void PaintLegendFrame(QPainter& p, int w, int h) {
    p.fillRect(QRect(0, 0, w, h), Colour(kFrame));
    // The overlapping rectangles leave the dark fill showing as a thin edge with stepped corners.
    // At a width of 200 the body spans x 5 to 194 in row 1, 3 to 196 in row 2, 2 to 197 in row 3
    // and 1 to 198 from row 5.
    for (const QRect& r : {QRect(5, 1, w - 10, h - 2), QRect(3, 2, w - 6, h - 4), QRect(2, 3, w - 4, h - 6),
                           QRect(1, 5, w - 2, h - 10), QRect(5, 1, w - 10, kBand)})
        p.fillRect(r, Colour(kBody));
    // The band's rectangles as left, top, right, bottom.
    for (const QRect& r : {QRect(QPoint(3, 2), QPoint(w - 6 - 1, kBand - 1)), QRect(QPoint(2, 3), QPoint(w - 4 - 1, kBand - 1)),
                           QRect(QPoint(1, 5), QPoint(w - 2 - 1, kBand - 1))})
        FillVerticalGradient(kBandBottom, kBandTop, r, p);
    // The gradient ends at y = 29, so this line closes the band at y = 30 and the one below it
    // goes back to the body colour.
    p.fillRect(QRect(1, kBand, w - 2, 1), Colour(kBandLine));
    p.fillRect(QRect(1, kBand + 1, w - 2, 1), Colour(kBody));
}

CAttributesStates::CAttributesStates()
    : CSearchSuperDlg(kTemplate, nullptr), m_close(449, 448, 450, 451), m_titleFont(MakeFont("Arial", 15)) {
    BindControl(kClose, &m_close);
    SetDragByTitleBand(true);
}

bool CAttributesStates::OnInitDialog() {
    CSearchSuperDlg::OnInitDialog();
    CentreOverOwner();
    SetRoundRegion(this, kCorner, kCorner);
    const int w = width();
    // In a dialog 400 wide the button starts at x = 375, inside the band.
    m_close.setGeometry(QRect(QPoint(w - 25, 7), m_close.BitmapSize()));
    m_close.show();
    if (auto* picture = ItemAs<QLabel>(kPicture)) picture->setPixmap(LoadBitmapRes(kLegendBitmap));
    if (auto* title = ItemAs<QLabel>(kTitle)) {
        title->setFont(m_titleFont);
        // Centres a 160-pixel label: at a width of 400 it starts at x = 120. It covers y 1 to 29
        // and so leaves the band's line free.
        title->setGeometry(w / 2 - 80, 1, 160, 29);
        title->setAlignment(Qt::AlignCenter);
        title->setText(Qs(kProductName));
        title->setStyleSheet(QStringLiteral("color: black; background: transparent;"));
        // The label lies over the band; if it took the mouse presses itself, the dialog could not
        // be dragged by its title.
        title->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    return true;
}

// True means the command was dealt with here; other ids go on to the base class.
bool CAttributesStates::OnCommand(int id) {
    if (id == kClose) {
        EndDialog(IDCANCEL);
        return true;
    }
    return CSearchSuperDlg::OnCommand(id);
}

void CAttributesStates::OnEraseBackground(QPainter& painter) { PaintLegendFrame(painter, width(), height()); }
