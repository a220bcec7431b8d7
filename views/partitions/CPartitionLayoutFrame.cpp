// The layout frame: title and size texts by device kind, the view placed beside the device header and sized to
// its bands, and the frame's own painting.
#include "views/partitions/CPartitionLayoutFrame.h"

#include <QPainter>
#include <algorithm>
#include <cstdio>
#include <vector>

#include "app/UiHelpers.h"
#include "platform/ui/DialogBase.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/Paint.h"
#include "platform/ui/Resources.h"
#include "platform/ui/Text.h"
#include "platform/ui/WinTypes.h"

using namespace velta::ui;

namespace {

// Paints the device header and places the box view beside it. SetLayoutDevice stores the texts and
// picture and hands the sector total to the view; PlaceView turns the view's band height into its
// geometry and the header's height. When bands come or go, the view's layoutChanged signal runs
// RecalcLayout, so the header grows and shrinks with them.
constexpr ColorRef kBackground = RGB(239, 239, 247);
constexpr ColorRef kHeaderFill = RGB(198, 208, 221);
constexpr ColorRef kViewFrame = RGB(63, 64, 78);
constexpr int kViewLeft = 99;
constexpr int kViewTop = 19;
constexpr int kTitleHeight = 20;
constexpr int kBitmapWidth = 80;
constexpr int kBitmapHeight = 52;
constexpr int kSizeTextTop = 79;
constexpr uint32_t kTextFlags = DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_WORD_ELLIPSIS;

constexpr int kTitleImageId = 61354;
constexpr int kTitlePartitionId = 61355;
constexpr int kTitleDiskId = 61356;
constexpr int kSizeTextId = 61357;
// Bitmaps by device kind: disk, USB disk, image file, partition.
constexpr int kDeviceBitmaps[] = {211, 358, 353, 212};

// Meant for a format with one %s. The buffer holds format, value and terminator: "Size: %s" with
// "10 GB" gets 8 + 5 + 1 = 14 bytes and uses 12.
std::string Printf(const std::string& format, const std::string& value) {
    std::vector<char> text(format.size() + value.size() + 1);
    std::snprintf(text.data(), text.size(), format.c_str(), value.c_str());
    return text.data();
}

}  // namespace

CPartitionLayoutFrame::CPartitionLayoutFrame(QWidget* parent) : QWidget(parent), m_font(MakeFont("MS Sans Serif", 14)) {
    m_view = new CPartitionLayoutView(this);
    SetDlgCtrlID(m_view, CPartitionLayoutView::kControlId);
    connect(m_view, &CPartitionLayoutView::layoutChanged, this, &CPartitionLayoutFrame::RecalcLayout);
}

void CPartitionLayoutFrame::SetLayoutDevice(const LayoutDeviceInfo& device) {
    // Both disk kinds share the disk title, and a kind outside the enumeration gets it too.
    const int titleId = device.kind == kLayoutImageFile ? kTitleImageId : device.kind == kLayoutPartition ? kTitlePartitionId : kTitleDiskId;
    m_title = Printf(LoadStr(titleId), device.caption);
    m_sizeText = Printf(LoadStr(kSizeTextId), FormatSectorSize(device.totalSectors));
    // A band copies the total when it is created, so bands that already exist keep the earlier
    // one; set the device before adding boxes.
    m_view->SetTotalSectors(device.totalSectors);
    // The range check guards the table index. Another kind gets id 0 and a null image, and
    // paintEvent then leaves the picture out.
    m_bitmapId = device.kind >= 0 && device.kind <= 3 ? kDeviceBitmaps[device.kind] : 0;
    m_bitmap = m_bitmapId != 0 ? LoadBitmapRes(m_bitmapId).toImage() : QImage();
}

void CPartitionLayoutFrame::PlaceView() {
    const int total = m_view->TotalHeight();
    // The 20 added here is the title's height, taken off again below. Two bands give 160 + 20 =
    // 180: a frame 300 high leaves the view its full 160, one 120 high cuts it to 100 and the view
    // scrolls. With no band, the view gets up to 80.
    const int a = total == 0 ? 100 : total + 20;
    m_view->setGeometry(kViewLeft, kViewTop, std::max(0, width() - kHeaderWidth), std::max(0, std::min(height(), a) - 20));
    m_headerHeight = total == 0 ? kNoBandHeight : total;
}

// Resizing the view makes it restack its bands, but that path does not emit layoutChanged, so the
// two cannot call each other endlessly. The repaint is needed because the header's height is
// painted here.
void CPartitionLayoutFrame::RecalcLayout() {
    PlaceView();
    update();
}

void CPartitionLayoutFrame::resizeEvent(QResizeEvent*) { PlaceView(); }

void CPartitionLayoutFrame::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), FromColorRef(kBackground));
    painter.setFont(m_font);
    painter.setPen(Qt::black);
    DrawTextDt(painter, QRect(0, 0, width(), kTitleHeight), Qs(m_title), kTextFlags);
    painter.fillRect(QRect(0, kViewTop, kHeaderWidth, m_headerHeight), FromColorRef(kHeaderFill));
    if (!m_bitmap.isNull()) {
        // The device pictures are the row icons of the device view; here they fill the picture's height.
        const QImage picture = m_bitmap.scaled(kBitmapWidth, kBitmapHeight, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        // Centres the picture in an 80-pixel field that starts at 8: a square one scales to 52 by
        // 52 and lands at x = 8 + 14 = 22.
        DrawTransparentBitmap(painter, picture, 8 + (kBitmapWidth - picture.width()) / 2, 24, picture.width(), picture.height(), 1, 1,
                              FromColorRef(kHeaderFill));
    }
    const int line = painter.fontMetrics().height();
    DrawTextDt(painter, QRect(0, kSizeTextTop, kHeaderWidth, line), Qs(m_sizeText), kTextFlags | DT_CENTER);
    const QRect view = m_view->geometry();
    painter.setPen(FromColorRef(kViewFrame));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(QRect(QPoint(0, view.top() - 1), QPoint(width() - 1, view.bottom() + 1)));
}
