// The sector region selector: the whole source as a horizontal track with a draggable band and two edge handles.
#pragma once

#include <QPoint>
#include <QRect>
#include <QWidget>
#include <cstdint>

#include "platform/ui/WinTypes.h"

class CSectorSelectCtrl : public QWidget {
    Q_OBJECT
public:
    enum DragMode { kDragNone = 0, kDragLeft = 1, kDragRight = 2, kDragBand = 4 };
    static constexpr int kTrackInsetX = 12;
    static constexpr int kTrackInsetY = 15;
    static constexpr int kHandleWidth = 8;

    explicit CSectorSelectCtrl(QWidget* parent = nullptr);

    void SetDiskSize(uint64_t sectors);
    // Validates, stores and shows a range; an invalid one becomes the whole source and is notified.
    void SetSectorRange(uint64_t first, uint64_t last);
    // The range the band shows now; moving the band keeps the number of sectors exactly.
    void GetSectorRange(uint64_t& first, uint64_t& last);
    void DragTo(int x, int y);

    void SetBandColor(velta::ui::ColorRef c) { m_bandColor = c; update(); }
    void SetTrackColor(velta::ui::ColorRef c) { m_trackColor = c; update(); }

    // Read by tests and the page.
    QRect Track() const { return m_track; }
    QRect Band() const { return m_band; }
    QRect LeftHandle() const { return m_leftHandle; }
    QRect RightHandle() const { return m_rightHandle; }
    uint64_t MaxSector() const { return m_max; }
    double SectorsPerPixel() const { return m_perPixel; }
    int Mode() const { return m_mode; }

signals:
    // WM_NOTIFY 2024 to the parent: the band moved (or a drag step happened) or the range was reset.
    void selectionChanged();

protected:
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    void Layout();
    void PlaceHandles();
    int PixelOf(uint64_t sector) const;
    uint64_t SectorAt(int pixelsFromTrackLeft) const;

    velta::ui::ColorRef m_background = velta::ui::RGB(49, 104, 196);
    velta::ui::ColorRef m_trackColor = velta::ui::RGB(231, 236, 243);
    velta::ui::ColorRef m_bandColor = velta::ui::RGB(202, 230, 247);
    QRect m_track;
    QRect m_band;
    QRect m_leftHandle;
    QRect m_rightHandle;
    uint64_t m_max = 0;
    uint64_t m_first = 0;
    uint64_t m_last = 0;
    double m_perPixel = 0;
    int m_mode = kDragNone;
    QPoint m_last_point;
    bool m_capture = false;
};
