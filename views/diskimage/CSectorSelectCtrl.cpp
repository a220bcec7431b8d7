// The region selector's layout, range arithmetic, dragging and painting. Rectangles keep the platform's meaning:
// right and bottom are exclusive, so a band of the whole track runs from track left to track right.
#include "views/diskimage/CSectorSelectCtrl.h"

#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>

namespace {

// Shows a sector range as a band between two handles on a track and lets the mouse change it. The
// scale m_perPixel, the last sector divided by the track width, links the two forms.
// SetSectorRange goes from sectors to pixels; a drag moves the band and emits selectionChanged,
// and the listener calls GetSectorRange to turn pixels back into sectors. Layout must run before
// the scale is computed, because the scale depends on the track width.
QColor Q(velta::ui::ColorRef c) { return velta::ui::FromColorRef(c); }

// QRect's right() is inclusive; these are the platform's exclusive edges.
int Right(const QRect& r) { return r.x() + r.width(); }
int Bottom(const QRect& r) { return r.y() + r.height(); }
QRect FromEdges(int left, int top, int right, int bottom) { return QRect(left, top, right - left, bottom - top); }

}  // namespace

CSectorSelectCtrl::CSectorSelectCtrl(QWidget* parent) : QWidget(parent) {
    // Moves must arrive without a pressed button too, so the cursor can change over the band and
    // handles.
    setMouseTracking(true);
    // paintEvent covers the whole widget, so Qt need not erase it first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void CSectorSelectCtrl::Layout() {
    const QRect client = rect();
    m_track = FromEdges(client.x() + kTrackInsetX, client.y() + kTrackInsetY, Right(client) - kTrackInsetX,
                        Bottom(client) - kTrackInsetY);
    // A widget smaller than its insets would give a negative size, so the track shrinks to nothing
    // instead.
    if (m_track.width() < 0) m_track.setWidth(0);
    if (m_track.height() < 0) m_track.setHeight(0);
    // The band is reset to the whole track, so a caller that wants to keep a range must set it
    // again.
    m_band = m_track;
    PlaceHandles();
}

void CSectorSelectCtrl::PlaceHandles() {
    // Handles sit just outside the band, so they can be grabbed even when it has no width. They
    // span the middle three fifths: a track 50 high has them from 10 to 40.
    const int top = m_track.y() + m_track.height() / 5;
    const int bottom = m_track.y() + 4 * m_track.height() / 5;
    m_leftHandle = FromEdges(m_band.x() - kHandleWidth, top, m_band.x(), bottom);
    m_rightHandle = FromEdges(Right(m_band), top, Right(m_band) + kHandleWidth, bottom);
}

void CSectorSelectCtrl::SetDiskSize(uint64_t sectors) {
    Layout();
    m_max = sectors > 0 ? sectors - 1 : 0;
    m_first = 0;
    m_last = m_max;
    // With 1001 sectors on 200 pixels the scale is 1000 / 200, or 5 sectors per pixel. No signal
    // is sent, so the caller updates its own numbers.
    m_perPixel = m_track.width() > 0 ? static_cast<double>(m_max) / m_track.width() : 0;
    update();
}

int CSectorSelectCtrl::PixelOf(uint64_t sector) const {
    if (m_perPixel <= 0) return m_track.x() + (sector >= m_max && m_max > 0 ? m_track.width() : 0);
    const double px = std::trunc(static_cast<double>(sector) / m_perPixel);
    // The clamp is done in double, before the cast, so a huge quotient cannot overflow int.
    return m_track.x() + static_cast<int>(std::clamp(px, 0.0, static_cast<double>(m_track.width())));
}

uint64_t CSectorSelectCtrl::SectorAt(int pixels) const {
    if (pixels <= 0) return 0;
    // Truncation both ways loses detail: at 5 per pixel, sector 12 lies at pixel 2, which reads
    // back as 10.
    const double s = std::trunc(pixels * m_perPixel);
    return s >= static_cast<double>(m_max) ? m_max : static_cast<uint64_t>(s);
}

void CSectorSelectCtrl::SetSectorRange(uint64_t first, uint64_t last) {
    bool reset = false;
    // The signed cast catches numbers with the top bit set. Any range that does not fit is
    // replaced by the whole disk, and only then is the listener told.
    if (first > last || static_cast<int64_t>(first) < 0 || first > m_max || last > m_max) {
        first = 0;
        last = m_max;
        reset = true;
    }
    m_first = first;
    m_last = last;
    const int left = PixelOf(first);
    const int right = PixelOf(last);
    m_band = FromEdges(left, m_track.y(), std::max(left, right), Bottom(m_track));
    if (reset) {
        // The band must be complete before the signal, because the listener reads the range from
        // it. On a one-sector disk the computed band would have no width.
        m_band = m_track;
        emit selectionChanged();
    }
    PlaceHandles();
    update();
}

void CSectorSelectCtrl::GetSectorRange(uint64_t& first, uint64_t& last) {
    const uint64_t newFirst = SectorAt(m_band.x() - m_track.x());
    if (m_mode == kDragBand) {
        // The band keeps its width in pixels, so it keeps its sectors exactly.
        const uint64_t count = m_last - m_first;
        // When rounding pushes the end past the disk, the count is kept and the start moves back.
        // At 5 per pixel with 1000 as last sector, 10 to 114 dragged to pixel 180 would be 900 to
        // 1004 and becomes 896 to 1000. The second test catches wrapping.
        last = newFirst + count <= m_max && newFirst + count >= newFirst ? newFirst + count : m_max;
        first = last - count;
    } else {
        first = newFirst;
        last = SectorAt(Right(m_band) - m_track.x());
        if (last < first) last = first;
    }
    // Reading also stores, so the pixel-derived range replaces the exact one set before.
    m_first = first;
    m_last = last;
}

void CSectorSelectCtrl::DragTo(int x, int y) {
    // The cursor clip of the platform, as a clamp of the position the drag follows.
    if (m_mode == kDragBand) x = std::clamp(x, m_track.x() + 1, std::max(m_track.x() + 1, Right(m_track) - 2));
    else if (m_mode == kDragLeft) x = std::clamp(x, m_track.x() - kHandleWidth, std::max(m_track.x() - kHandleWidth, Right(m_band)));
    else if (m_mode == kDragRight) x = std::clamp(x, m_band.x(), std::max(m_band.x(), Right(m_track) + kHandleWidth));
    // The step is measured from the last clamped point, so moving further beyond a limit adds
    // nothing.
    const int dx = x - m_last_point.x();
    if (m_mode == kDragBand) {
        const int width = m_band.width();
        if (m_track.width() >= width) {
            int left = m_band.x() + dx;
            if (left < m_track.x()) left = m_track.x();
            // On a track from 10 to 210, a band 50 wide stops with its left edge at 160.
            if (left + width >= Right(m_track)) left = Right(m_track) - width;
            m_band.moveLeft(left);
        }
    } else if (m_mode == kDragLeft) {
        // The edge stops at the opposite one, so the band can shrink to nothing but never turn
        // over.
        const int left = std::clamp(m_band.x() + dx, m_track.x(), Right(m_band));
        m_band = FromEdges(left, m_band.y(), Right(m_band), Bottom(m_band));
    } else if (m_mode == kDragRight) {
        const int right = std::clamp(Right(m_band) + dx, m_band.x(), Right(m_track));
        m_band = FromEdges(m_band.x(), m_band.y(), right, Bottom(m_band));
    }
    if (m_mode != kDragNone) {
        PlaceHandles();
        update();
    }
    // Sent after the band has moved, since the listener reads its pixels; the numbers thus follow
    // during the drag.
    emit selectionChanged();
    m_last_point = QPoint(x, y);
}

void CSectorSelectCtrl::resizeEvent(QResizeEvent*) {
    const uint64_t first = m_first;
    const uint64_t last = m_last;
    Layout();
    m_perPixel = m_track.width() > 0 ? static_cast<double>(m_max) / m_track.width() : 0;
    // The range is restored from sectors rather than old pixels, so resizing does not round it and
    // a valid range sends no signal.
    SetSectorRange(first, last);
}

void CSectorSelectCtrl::mousePressEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton) return;
    const QPoint p = e->position().toPoint();
    m_capture = true;
    m_last_point = p;
    if (m_band.contains(p)) m_mode = kDragBand;
    else if (m_leftHandle.contains(p)) m_mode = kDragLeft;
    else if (m_rightHandle.contains(p)) m_mode = kDragRight;
    else m_mode = kDragNone;
}

void CSectorSelectCtrl::mouseDoubleClickEvent(QMouseEvent* e) {
    // Qt sends this event in place of the second press, so the drag goes on with the mode chosen
    // by the first.
    m_capture = true;
    m_last_point = e->position().toPoint();
}

void CSectorSelectCtrl::mouseMoveEvent(QMouseEvent* e) {
    const QPoint p = e->position().toPoint();
    if (m_band.adjusted(1, 1, -1, -1).contains(p)) setCursor(Qt::SizeAllCursor);
    else if (m_leftHandle.contains(p) || m_rightHandle.contains(p)) setCursor(Qt::SizeHorCursor);
    else setCursor(Qt::ArrowCursor);
    if (m_capture) DragTo(p.x(), p.y());
}

// Only the capture ends; m_mode stays until the next press, and GetSectorRange still goes by it.
void CSectorSelectCtrl::mouseReleaseEvent(QMouseEvent*) { m_capture = false; }

void CSectorSelectCtrl::paintEvent(QPaintEvent*) {
    // Everything is drawn into a pixmap and copied at once, which avoids flicker.
    QPixmap memory(size());
    QPainter p(&memory);
    const QRect client = rect();
    p.fillRect(client, Q(m_background));
    p.setPen(Qt::black);
    // The outline of drawRect reaches one pixel beyond the given width and height, hence the
    // reduction.
    p.drawRect(client.adjusted(0, 0, -1, -1));
    p.drawRect(m_track.adjusted(0, 0, -1, -1));
    p.fillRect(m_track.adjusted(1, 1, -1, -1), Q(m_trackColor));
    for (const QRect& h : {m_leftHandle, m_rightHandle}) p.fillRect(h, Q(m_background));
    const int middleL = m_leftHandle.y() + m_leftHandle.height() / 2;
    for (int i = 0; i < kHandleWidth; ++i) {
        // Column i gets i points up and down from the middle, so column 3 is 5 pixels tall. The
        // left triangle points left and the right one mirrors it.
        for (int j = 0; j < i; ++j) {
            p.drawPoint(m_leftHandle.x() + i, middleL - j);
            p.drawPoint(m_leftHandle.x() + i, middleL + j);
            p.drawPoint(Right(m_rightHandle) - 1 - i, middleL - j);
            p.drawPoint(Right(m_rightHandle) - 1 - i, middleL + j);
        }
    }
    if (m_band.width() > 0) {
        QRect b = m_band;
        // A band one pixel wide is not shrunk, so it stays visible.
        if (b.width() > 1) b.adjust(1, 1, -1, -1);
        // Light top and left edges with dark right and bottom ones make the band look raised.
        p.setPen(palette().color(QPalette::Light));
        p.drawLine(b.topLeft(), QPoint(b.right(), b.top()));
        p.drawLine(b.topLeft(), QPoint(b.left(), b.bottom()));
        p.setPen(palette().color(QPalette::Shadow));
        p.drawLine(QPoint(b.right(), b.top()), b.bottomRight());
        p.drawLine(QPoint(b.left(), b.bottom()), b.bottomRight());
        if (b.width() > 1) b.adjust(1, 1, -1, -1);
        p.fillRect(b, Q(m_bandColor));
    }
    // Painting on the pixmap must be finished before it is copied to the screen.
    p.end();
    QPainter screen(this);
    screen.drawPixmap(0, 0, memory);
}
