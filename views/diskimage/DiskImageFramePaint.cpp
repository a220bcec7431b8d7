// The disk-image wizards' frame painting and key filter.
#include "views/diskimage/DiskImageFramePaint.h"

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QPainter>

#include "app/ProductInfo.h"
#include "app/UiHelpers.h"
#include "platform/ui/Paint.h"

using velta::ui::RGB;

namespace {

// The hanging tab starts this far from either side of the frame. Its side lines cover rows 0 to
// 18, while its body runs on to the closing line at row 22.
constexpr int kTabInset = 106;
constexpr int kTabSideHeight = 19;
constexpr int kTabBodyBottom = 22;

QColor Q(velta::ui::ColorRef c) { return velta::ui::FromColorRef(c); }

}  // namespace

// Painting goes from back to front, each layer covering part of the one before: outline colour,
// body, caption band, separator lines, tab, title. Changing the order would hide the later parts.
void PaintDiskImageFrame(QPainter& painter, int w, int h) {
    painter.fillRect(QRect(0, 0, w, h), Q(RGB(59, 64, 74)));
    const QColor body = Q(kWizardBodyColor);
    // Four overlapping rectangles round the body's corners.
    const QRect steps[] = {{5, 1, w - 10, h - 2}, {3, 2, w - 6, h - 4}, {2, 3, w - 4, h - 6}, {1, 5, w - 2, h - 10}};
    // The steps leave a one-pixel outline and stair-shaped corners: the body begins at x = 5 in
    // row 1, x = 3 in row 2, x = 2 in rows 3 and 4, and x = 1 from row 5.
    for (const QRect& r : steps) painter.fillRect(r, body);
    for (const QRect& r : steps) {
        // Each step is cut off at the caption height, so the one starting at row 3 is 27 high and
        // ends at row 29. The same rectangles keep the band inside the rounded corners.
        const QRect band(r.left(), r.top(), r.width(), kWizardCaptionHeight - r.top());
        FillVerticalGradient(RGB(228, 228, 228), RGB(200, 200, 200), band, painter);
    }
    painter.fillRect(QRect(1, kWizardCaptionHeight, w - 2, 1), Q(RGB(176, 180, 183)));
    painter.fillRect(QRect(1, kWizardCaptionHeight + 1, w - 2, 1), Q(RGB(241, 241, 241)));

    const int left = kTabInset;
    const int right = w - kTabInset;
    // The tab needs at least one pixel between its side lines, so it is drawn from a width of 215;
    // at 214 the inner width would be 0.
    if (right > left + 2) {
        painter.fillRect(QRect(left, 0, 1, kTabSideHeight), Q(RGB(100, 103, 112)));
        painter.fillRect(QRect(right - 1, 0, 1, kTabSideHeight), Q(RGB(100, 103, 112)));
        painter.fillRect(QRect(left + 1, 0, right - left - 2, 1), Q(RGB(128, 132, 140)));
        painter.fillRect(QRect(left + 1, 1, right - left - 2, 1), Q(RGB(109, 113, 122)));
        painter.fillRect(QRect(left + 1, 2, right - left - 2, 1), Q(RGB(91, 95, 104)));
        FillVerticalGradient(RGB(80, 85, 94), RGB(82, 86, 95), QRect(left + 1, 3, right - left - 2, kTabBodyBottom - 3),
                             painter);
        painter.fillRect(QRect(left + 1, kTabBodyBottom, right - left - 2, 1), Q(RGB(233, 234, 236)));
    }
    painter.setPen(Q(RGB(238, 237, 237)));
    velta::ui::DrawTextDt(painter, QRect(8, 2, w - 8, kWizardCaptionHeight - 2), kProductName,
                          velta::ui::DT_CENTER | velta::ui::DT_VCENTER | velta::ui::DT_SINGLELINE | velta::ui::DT_NOPREFIX);
}

bool FilterWizardKey(QKeyEvent* event, bool enterAsSpace, bool swallowEscape) {
    const int key = event->key();
    if (enterAsSpace && (key == Qt::Key_Return || key == Qt::Key_Enter)) {
        // Only the press clicks. Other events for Enter, such as the release, are still reported
        // as handled, so one keystroke does not click twice.
        if (event->type() == QEvent::KeyPress) {
            if (auto* button = qobject_cast<QAbstractButton*>(QApplication::focusWidget());
                button != nullptr && button->isEnabled()) {
                button->click();
            }
        }
        // Handled even when no enabled button has the focus; otherwise Enter could go on to the
        // default button.
        return true;
    }
    return swallowEscape && key == Qt::Key_Escape;
}
