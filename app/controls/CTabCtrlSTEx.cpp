// Owner-drawn tabs on 0xFEFEFE: the caption black, centred, its box lowered by 3 pixels.
#include "CTabCtrlSTEx.h"

#include <QPainter>

#include "platform/ui/Paint.h"
#include "platform/ui/Text.h"
#include "platform/ui/WinTypes.h"

using namespace velta::ui;

namespace {

// Paints the whole bar itself: paintEvent fills the widget, then passes each index to DrawItem,
// which fills that tab's rectangle again and draws its shortened caption.
constexpr ColorRef kFace = 0xFEFEFE;

}  // namespace

CTabCtrlSTEx::CTabCtrlSTEx(QWidget* parent) : QTabBar(parent) { setDrawBase(false); }

void CTabCtrlSTEx::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), FromColorRef(kFace));
    for (int i = 0; i < count(); ++i) DrawItem(p, i);
}

void CTabCtrlSTEx::DrawItem(QPainter& painter, int index) {
    const QRect r = tabRect(index);
    painter.fillRect(r, FromColorRef(kFace));
    painter.setPen(Qt::black);
    const QString caption = Qs(LeftChars(Utf8(tabText(index)), kMaxCaptionChars));
    // Only the top edge moves, so a 21 pixel high tab leaves an 18 pixel box for the caption.
    DrawTextDt(painter, r.adjusted(0, 3, 0, 0), caption, DT_CENTER | DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
}
