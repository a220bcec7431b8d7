// The ticked partitions as boxes in bands along the scanned device, scrolled up and down only.
#pragma once

#include <QAbstractScrollArea>
#include <QFont>
#include <QPixmap>

#include "views/partitions/PartitionBands.h"

// Shows partition boxes in stacked bands under a vertical scroll bar. Boxes come and go through
// the two friend functions, which change m_bands and restack when a band is made or deleted;
// painting only reads the stored rectangles. Call SetTotalSectors before adding boxes, because
// each band keeps the total it was created with.
class CPartitionLayoutView : public QAbstractScrollArea {
    Q_OBJECT
public:
    static constexpr int kControlId = 3334;
    static constexpr int kIconResource = 210;

    explicit CPartitionLayoutView(QWidget* parent = nullptr);

    void SetTotalSectors(uint64_t total) { m_bands.SetTotalSectors(total); }
    void RemoveAllPartitionBoxes();
    void LayoutRows();
    // The height found by the last LayoutRows, not a fresh count: a multiple of 80, and 0 before
    // any band was laid out.
    int TotalHeight() const { return m_bands.TotalHeight(); }
    const PartitionBands& Bands() const { return m_bands; }

    friend void AddPartitionBox(CPartitionLayoutView& view, const PartitionBoxInfo& info);
    friend void RemovePartitionBox(CPartitionLayoutView& view, const PartitionBoxInfo& info);

signals:
    // The bands were restacked: the frame places the view again.
    void layoutChanged();

protected:
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    void DrawBox(QPainter& painter, const PartitionBox& box) const;

    PartitionBands m_bands;
    QFont m_font;
    QFont m_boxFont;
    QPixmap m_icon;
};

void AddPartitionBox(CPartitionLayoutView& view, const PartitionBoxInfo& info);
void RemovePartitionBox(CPartitionLayoutView& view, const PartitionBoxInfo& info);
