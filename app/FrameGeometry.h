// The skinned frame's measures and its hit test, as plain functions of the window size.
#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

namespace frame {

inline constexpr int kCaptionHeight = 34;
inline constexpr int kBorderWidth = 8;
inline constexpr QSize kClientSize{953, 650};
inline constexpr int kButtonSize = 22;
inline constexpr int kButtonTop = 6;
inline constexpr int kResizeCorner = 16;  // how far along an edge from a corner still resizes both ways

inline constexpr int kMenuButton = 1042;
inline constexpr int kMinButton = 1008;
inline constexpr int kMaxButton = 1009;
inline constexpr int kCloseButton = 1010;
// Drawn and hit-tested in this order.
inline constexpr int kButtonOrder[] = {kMinButton, kMaxButton, kCloseButton, kMenuButton};

// Hit-test answers, with the platform's values.
enum HitCode {
    HTNOWHERE = 0,
    HTCLIENT = 1,
    HTCAPTION = 2,
    HTSYSMENU = 3,
    HTMINBUTTON = 8,
    HTMAXBUTTON = 9,
    HTLEFT = 10,
    HTRIGHT = 11,
    HTTOP = 12,
    HTTOPLEFT = 13,
    HTTOPRIGHT = 14,
    HTBOTTOM = 15,
    HTBOTTOMLEFT = 16,
    HTBOTTOMRIGHT = 17,
    HTBORDER = 18,
    HTCLOSE = 20,
};

// The window that holds a client of this size: the caption above it, a border on the other three sides.
constexpr QSize WindowSizeForClient(QSize client) { return QSize(client.width() + 2 * kBorderWidth, client.height() + kCaptionHeight + kBorderWidth); }
// The client rectangle in window coordinates.
QRect ClientRect(QSize window);
// A caption button's rectangle for a window width; empty for an id that is no caption button.
QRect CaptionButtonRect(int id, int windowWidth);
int CaptionButtonHit(int id);
// The caption button under a window point, or -1.
int CaptionButtonAt(QPoint windowPoint, int windowWidth);
// The small icon's rectangle.
QRect IconRect(QSize iconSize);
// The answer for a window point: buttons, then the icon, then the resizing borders (none while maximised), the
// caption band and the client.
int HitTest(QPoint windowPoint, QSize window, QSize iconSize, bool maximized);

}  // namespace frame
