// The bands of the partition layout: overlapping partitions go to different bands, and each box is placed in
// proportion to its sector range. Plain arithmetic, so it is tested without a window.
#pragma once

#include <memory>
#include <vector>

#include "views/partitions/PartitionLayoutRow.h"

inline constexpr int kPartitionBandHeight = 80;

// Both ranges reach the other's first sector (touching ranges overlap).
bool PartitionRangesOverlap(const PartitionBoxInfo& a, const PartitionBoxInfo& b);
// Same first and end sector, file system and rank; names are not compared.
bool SamePartition(const PartitionBoxInfo& a, const PartitionBoxInfo& b);
// The box of a range in a band: edges at first / total and end / total of the band's width (truncated), then 3
// pixels off the top and bottom, and off each side when it is wider than 4. A total of 0 gives the band's left edge.
QRect PartitionBoxRect(const QRect& band, uint64_t firstSector, uint64_t endSector, uint64_t totalSectors);
// Title strip and body of a box; an empty strip means the box is drawn filled and framed only.
QRect PartitionBoxTitleStrip(const QRect& box);
QRect PartitionBoxBody(const QRect& box);

class PartitionBands {
public:
    void SetTotalSectors(uint64_t total) { m_totalSectors = total; }
    uint64_t TotalSectors() const { return m_totalSectors; }

    // Adds to the first band where it overlaps no box; true when a new band had to be made (stacking changed).
    bool Add(const PartitionBoxInfo& info);
    // Deletes the first equal box of each band from the top; true when a band became empty and was deleted (the
    // walk ends there).
    bool Remove(const PartitionBoxInfo& info);
    void RemoveAll() { m_rows.clear(); }
    // Stacks the bands 80 pixels high from y 0 across [left, right) and places their boxes; returns the height.
    int Layout(int left, int right);

    int TotalHeight() const { return m_totalHeight; }
    const std::vector<std::unique_ptr<PartitionLayoutRow>>& Rows() const { return m_rows; }

private:
    void Place(PartitionLayoutRow& row, PartitionBox& box) const;

    std::vector<std::unique_ptr<PartitionLayoutRow>> m_rows;
    uint64_t m_totalSectors = 0;
    int m_totalHeight = 0;
};
