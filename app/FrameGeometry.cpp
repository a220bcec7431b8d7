// Frame measures: button places from the right edge, icon, borders and caption band.
#include "FrameGeometry.h"

namespace frame {

// Divides the skinned window into areas by arithmetic on its size and names the area under a
// point. HitTest takes the first area that matches, so the order of its tests settles overlaps.
// ClientRect undoes WindowSizeForClient: a 969 x 692 window gives a client at (8, 34) of 953 x
// 650.
QRect ClientRect(QSize window) {
    return QRect(kBorderWidth, kCaptionHeight, window.width() - 2 * kBorderWidth, window.height() - kCaptionHeight - kBorderWidth);
}

QRect CaptionButtonRect(int id, int w) {
    int left = 0;
    switch (id) {
    case kMenuButton: left = w - 95; break;
    case kMinButton: left = w - 73; break;
    case kMaxButton: left = w - 51; break;
    case kCloseButton: left = w - 29; break;
    default: return QRect();
    }
    return QRect(left, kButtonTop, kButtonSize, kButtonSize);
}

int CaptionButtonHit(int id) {
    switch (id) {
    // The menu button answers as caption, so a HitTest result alone does not tell it from the
    // empty band; CaptionButtonAt does.
    case kMenuButton: return HTCAPTION;
    case kMinButton: return HTMINBUTTON;
    case kMaxButton: return HTMAXBUTTON;
    case kCloseButton: return HTCLOSE;
    default: return HTNOWHERE;
    }
}

int CaptionButtonAt(QPoint p, int windowWidth) {
    for (int id : kButtonOrder) {
        if (CaptionButtonRect(id, windowWidth).contains(p)) return id;
    }
    return -1;
}

QRect IconRect(QSize iconSize) { return QRect(QPoint(15, 13), iconSize); }

int HitTest(QPoint p, QSize window, QSize iconSize, bool maximized) {
    const QRect whole(QPoint(0, 0), window);
    if (!whole.contains(p)) return HTNOWHERE;
    // Buttons come before the resize strip because they overlap it: they start at row 6, inside
    // the top 8 rows, and would otherwise lose rows 6 and 7.
    if (const int id = CaptionButtonAt(p, window.width()); id != -1) return CaptionButtonHit(id);
    if (IconRect(iconSize).contains(p)) return HTSYSMENU;
    if (ClientRect(window).contains(p)) return HTCLIENT;
    const bool left = p.x() < kBorderWidth, right = p.x() >= window.width() - kBorderWidth;
    const bool top = p.y() < kBorderWidth, bottom = p.y() >= window.height() - kBorderWidth;
    if (!maximized && (left || right || top || bottom)) {
        const bool nearLeft = p.x() < kResizeCorner, nearRight = p.x() >= window.width() - kResizeCorner;
        const bool nearTop = p.y() < kResizeCorner, nearBottom = p.y() >= window.height() - kResizeCorner;
        // A corner reaches 16 pixels along either edge: (12, 3) and (3, 12) are both top left,
        // while (20, 3) is plain top.
        if ((top && nearLeft) || (left && nearTop)) return HTTOPLEFT;
        if ((top && nearRight) || (right && nearTop)) return HTTOPRIGHT;
        if ((bottom && nearLeft) || (left && nearBottom)) return HTBOTTOMLEFT;
        if ((bottom && nearRight) || (right && nearBottom)) return HTBOTTOMRIGHT;
        if (top) return HTTOP;
        if (bottom) return HTBOTTOM;
        return left ? HTLEFT : HTRIGHT;
    }
    if (p.y() < kCaptionHeight) return HTCAPTION;
    // Reached only when maximised, for the side and bottom strips below the caption, which then do
    // not resize.
    return HTBORDER;
}

}  // namespace frame
