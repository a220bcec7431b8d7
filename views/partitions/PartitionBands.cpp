// Band assignment and box placement of the partition layout.
#include "views/partitions/PartitionBands.h"

#include <algorithm>

namespace {

// Sorts partition boxes into bands and turns their sector ranges into pixel rectangles. Add puts a
// box into a band where it overlaps nothing, and Layout stacks the bands and places all boxes
// again. Placement relies on the rectangle and sector total stored in the band, so a band that Add
// has just made needs a Layout before its boxes can be drawn.
constexpr int kBoxInset = 3;
constexpr int kNarrowBox = 4;
constexpr int kStripHeight = 16;
constexpr int kBodyTop = 12;
constexpr int kPartInset = 4;
// A candidate from a damaged boot sector may lie far past the device's end: edges stay within int.
constexpr double kEdgeLimit = 1 << 30;

// Sector 500 of 1000 in a band 300 wide gives 150. A sector number of 2^63 or more turns negative
// and falls left of the band. The clamp comes before the cast because converting a double outside
// int's range is undefined. The total must not be 0, which PartitionBoxRect checks.
int Edge(uint64_t sector, double total, int width) {
    const double x = static_cast<double>(static_cast<int64_t>(sector)) / total * width;
    return static_cast<int>(std::clamp(x, -kEdgeLimit, kEdgeLimit));
}

}  // namespace

bool PartitionRangesOverlap(const PartitionBoxInfo& a, const PartitionBoxInfo& b) {
    // End sectors are inclusive: 0 to 99 and 100 to 199 are apart, while 0 to 100 and 100 to 199
    // overlap.
    return a.endSector >= b.firstSector && b.endSector >= a.firstSector;
}

bool SamePartition(const PartitionBoxInfo& a, const PartitionBoxInfo& b) {
    // The exact comparison of ranks works when both values are copies of the same stored number,
    // as with the grid's records.
    return a.firstSector == b.firstSector && a.endSector == b.endSector && a.fileSystem == b.fileSystem && a.rank == b.rank;
}

QRect PartitionBoxRect(const QRect& band, uint64_t firstSector, uint64_t endSector, uint64_t totalSectors) {
    const int width = band.width();
    int left = band.left();
    int right = band.left();
    if (totalSectors != 0) {
        // Sector numbers go through a signed 64-bit value, as the layout always placed them.
        const double total = static_cast<double>(static_cast<int64_t>(totalSectors));
        left = band.left() + Edge(firstSector, total, width);
        right = band.left() + Edge(endSector, total, width);
    }
    QRect r(QPoint(left, band.top() + kBoxInset), QPoint(right - 1, band.bottom() - kBoxInset));
    // In a band from x 0, 300 wide, with a total of 1000, sectors 100 to 499 give edges 30 and
    // 149, and the box covers pixels 33 to 145. A range of 4 pixels or fewer is not inset.
    if (right - left > kNarrowBox) r.adjust(kBoxInset, 0, -kBoxInset, 0);
    return r;
}

QRect PartitionBoxTitleStrip(const QRect& box) {
    const QRect strip(QPoint(box.left() + kPartInset, box.top() + kPartInset),
                      QPoint(box.right() - kPartInset, box.top() + kStripHeight - kPartInset - 1));
    return strip.width() > 0 ? strip : QRect();
}

QRect PartitionBoxBody(const QRect& box) {
    // The body starts 16 pixels down, below the strip, which covers rows 4 to 11 of the box. A box
    // 74 high has a body 54 high.
    return QRect(QPoint(box.left() + kPartInset, box.top() + kBodyTop + kPartInset),
                 QPoint(box.right() - kPartInset, box.bottom() - kPartInset));
}

void PartitionBands::Place(PartitionLayoutRow& row, PartitionBox& box) const {
    box.rect = PartitionBoxRect(row.rect, box.info.firstSector, box.info.endSector, row.totalSectors);
}

// Bands are tried from the top: 0 to 99 opens the first, 50 to 149 a second, and 100 to 199 goes
// back into the first.
bool PartitionBands::Add(const PartitionBoxInfo& info) {
    for (auto& row : m_rows) {
        bool fits = true;
        for (const auto& box : row->boxes) fits = fits && !PartitionRangesOverlap(box->info, info);
        if (!fits) continue;
        auto box = std::make_unique<PartitionBox>();
        box->info = info;
        Place(*row, *box);
        row->boxes.push_back(std::move(box));
        return false;
    }
    auto row = std::make_unique<PartitionLayoutRow>();
    row->totalSectors = m_totalSectors;
    auto box = std::make_unique<PartitionBox>();
    box->info = info;
    row->boxes.push_back(std::move(box));
    m_rows.push_back(std::move(row));
    return true;
}

bool PartitionBands::Remove(const PartitionBoxInfo& info) {
    for (auto it = m_rows.begin(); it != m_rows.end(); ++it) {
        auto& boxes = (*it)->boxes;
        for (auto b = boxes.begin(); b != boxes.end(); ++b) {
            if (!SamePartition((*b)->info, info)) continue;
            boxes.erase(b);
            // Erasing invalidates the iterator, so the inner walk stops at once; the return after
            // deleting a band has the same reason. Equal boxes overlap, so Add has put them in
            // different bands and one for each band is enough.
            break;
        }
        if (boxes.empty()) {
            m_rows.erase(it);
            return true;
        }
    }
    return false;
}

int PartitionBands::Layout(int left, int right) {
    int y = 0;
    for (auto& row : m_rows) {
        // QRect's corner points are inclusive, hence the 1 taken off. Three bands start at y 0, 80
        // and 160, and the result is 240.
        row->rect = QRect(QPoint(left, y), QPoint(right - 1, y + kPartitionBandHeight - 1));
        for (auto& box : row->boxes) Place(*row, *box);
        y += kPartitionBandHeight;
    }
    m_totalHeight = y;
    return y;
}
