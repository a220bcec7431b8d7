// The lower pane of the partition choice: a title, the scanned device's picture and size, and the layout view.
#pragma once

#include <QFont>
#include <QImage>
#include <QWidget>
#include <array>
#include <string>

#include "views/partitions/CPartitionLayoutView.h"
#include "views/partitions/LayoutDeviceInfo.h"

// Joins a painted device header to a scrolling view of partition boxes. SetLayoutDevice supplies
// what the header shows, and RecalcLayout follows the view's band height, updating the
// m_headerHeight that paintEvent fills.
class CPartitionLayoutFrame : public QWidget {
    Q_OBJECT
public:
    static constexpr int kHeaderWidth = 100;
    // Equals the height of one band, so the header keeps its size when the first band appears.
    static constexpr int kNoBandHeight = 80;

    explicit CPartitionLayoutFrame(QWidget* parent = nullptr);

    CPartitionLayoutView& View() { return *m_view; }
    void SetLayoutDevice(const LayoutDeviceInfo& device);
    void RecalcLayout();

    const std::string& Title() const { return m_title; }
    const std::string& SizeText() const { return m_sizeText; }
    int HeaderHeight() const { return m_headerHeight; }
    int DeviceBitmapId() const { return m_bitmapId; }

protected:
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    void PlaceView();

    // Created in the constructor as a child of this frame, so Qt deletes it with the frame.
    CPartitionLayoutView* m_view = nullptr;
    QFont m_font;
    std::string m_title;
    std::string m_sizeText;
    int m_headerHeight = kNoBandHeight;
    int m_bitmapId = 0;
    QImage m_bitmap;
};
