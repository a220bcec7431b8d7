// Partition grid rows: the pre-check rule for suggested rows, the kind colours, and check-box toggles routed to
// the layout view (the row's own box) or to the page (option boxes).
#include "views/partitions/CMultipleChoosePartitionListCtrl.h"

#include <QBitmap>
#include <QFontMetrics>
#include <QStyle>
#include <QPainter>
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "app/UiHelpers.h"
#include "platform/ui/DialogBase.h"
#include "platform/ui/Resources.h"
#include "platform/ui/Text.h"
#include "platform/ui/WinTypes.h"

using namespace velta::ui;

namespace {

// Fills a grid with candidate partitions and keeps one record in m_items for each row, so a row
// number indexes both. Check box toggles arrive in OnCheckBoxChanged: the first column adds or
// removes the row's box in the layout view, the other columns go out as the optionChanged signal.
// AddFoundPartition calls the same handler for a row that starts ticked, so the layout view has to
// be set before rows are added if their boxes are to appear.
constexpr ColorRef kBackground = RGB(255, 255, 168);
constexpr ColorRef kSuggestedText = RGB(0, 160, 0);
constexpr ColorRef kMarkedText = RGB(160, 109, 0);
constexpr double kHighRank = 0.99;
constexpr int kIconResource = 210;

struct Column {
    int textId;
    int width;
    int alignment;  // 0 left, 1 right, 2 centre
};
// "Partition", "Size", "Suggestion", "Option", "Files Match", "Folder Match".
constexpr Column kColumns[] = {{61360, 160, 0}, {61361, 80, 1}, {61362, 80, 2}, {61363, 150, 0}, {61364, 80, 2}, {61365, 80, 2}};
constexpr int kTextHigh = 61366;
constexpr int kTextMedium = 61367;
constexpr int kTextLow = 61368;

GridCell TextCell(const std::string& text) {
    GridCell cell;
    cell.itemCount = 1;
    cell.items[0].SetText(text);
    return cell;
}

// Copies the four values SamePartition compares straight from the stored record, so the box built
// when a row is unticked equals the one built when it was ticked.
PartitionBoxInfo BoxOf(const PartitionListItem& item) {
    PartitionBoxInfo box;
    std::memcpy(box.name, item.name, sizeof box.name);
    // The last byte is forced to zero because the name is drawn as a C string; a name that fills
    // all 260 bytes loses its final one.
    box.name[sizeof box.name - 1] = 0;
    box.fileSystem = item.fileSystem;
    box.firstSector = item.firstSector;
    box.endSector = item.endSector;
    box.rank = item.rank;
    return box;
}

}  // namespace

// The fixed limit is tested before the threshold. With a threshold of 0.5, a rank of 0.995 is
// high, exactly 0.99 is medium and 0.4 is low; raising the threshold to 1 leaves 0.995 high.
std::string GetSuggestionText(double rank, double threshold) {
    if (rank > kHighRank) return LoadStr(kTextHigh);
    if (rank >= threshold) return LoadStr(kTextMedium);
    return LoadStr(kTextLow);
}

CMultipleChoosePartitionListCtrl::CMultipleChoosePartitionListCtrl(QWidget* parent) : QWidget(parent) {
    // Each record carries five 260-byte texts, so room for 2000 avoids moving them while the list
    // grows; more rows still fit.
    m_items.reserve(2000);
    QPixmap icon = LoadBitmapRes(kIconResource);
    if (!icon.isNull()) {
        const QImage image = icon.toImage();
        // The colour of the top left pixel counts as background, and pixels of that colour become
        // transparent in the icon.
        icon.setMask(QBitmap::fromImage(image.createMaskFromColor(image.pixel(0, 0), Qt::MaskInColor)));
        m_icon = QIcon(icon);
    }
    m_grid = new CExtendListCtrl(this);
    SetDlgCtrlID(m_grid, kGridId);
    m_grid->setGeometry(0, 0, 10, 10);
    // A column is at least as wide as its title in the header's font, so no title is cut ("Folder Match").
    const QFontMetrics titles(m_grid->Header().font());
    const int margins = 2 * m_grid->Header().style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, &m_grid->Header()) + 4;
    for (const Column& c : kColumns) {
        const std::string title = LoadStr(c.textId);
        // With margins of 12, a title 90 pixels long widens an 80-pixel column to 102.
        m_grid->InsertColumn(title, std::max(c.width, titles.horizontalAdvance(Qs(title)) + margins), c.alignment);
    }
}

void CMultipleChoosePartitionListCtrl::AddFoundPartition(const PartitionListItem& item) {
    // The record goes in before the row's cells because OnCheckBoxChanged, called below, ignores a
    // row that m_items does not hold yet.
    m_items.push_back(item);
    const int row = m_grid->InsertRow();

    GridCell first;
    first.itemCount = 1;
    GridCellItem& box = first.items[0];
    box.hasCheckBox = 1;
    // The limit counts the rows ticked at this moment, not the suggestions seen so far. With a
    // limit of 4, a fifth suggested row starts unticked, but it starts ticked if one of the first
    // four was unticked before it came.
    box.checked = item.kind == kPartitionSuggested && GetCheckedCount() < m_preCheckLimit ? 1 : 0;
    box.icon = m_icon;
    // strnlen stops at the end of the field, so a name without a terminator is not read past its
    // 260 bytes.
    box.SetText(std::string(item.name, strnlen(item.name, sizeof item.name)));
    box.notify = this;
    first.textColor = item.kind == kPartitionSuggested ? kSuggestedText : item.kind == kPartitionMarked ? kMarkedText : 0;
    const bool startsChecked = box.checked != 0;
    m_grid->AddCell(row, first);
    if (startsChecked) OnCheckBoxChanged(1, row, 0, 0);

    // Both sectors belong to the partition, hence the 1: sectors 2048 to 4095 make 2048 sectors.
    m_grid->AddCell(row, TextCell(FormatSectorSize(item.endSector - item.firstSector + 1)));
    m_grid->AddCell(row, TextCell(GetSuggestionText(item.rank, m_rankThreshold)));
    GridCell options;
    // Keeps the loop inside the four options of the record: a count of 7 shows four boxes, -1
    // shows none.
    options.itemCount = std::clamp(item.optionCount, 0, kPartitionMaxOptions);
    for (int i = 0; i < options.itemCount; ++i) {
        options.items[i].hasCheckBox = 1;
        options.items[i].checked = item.options[i].checked;
        options.items[i].SetText(std::string(item.options[i].text, strnlen(item.options[i].text, kPartitionNameSize)));
        options.items[i].notify = this;
    }
    m_grid->AddCell(row, options);
    m_grid->AddCell(row, TextCell(std::to_string(item.filesMatch)));
    m_grid->AddCell(row, TextCell(std::to_string(item.folderMatch)));
    m_grid->RecalcScrollBars();
    m_grid->viewport()->update();
}

// Rows and records are dropped together so that row numbers keep matching; the layout view is not
// touched here.
void CMultipleChoosePartitionListCtrl::RemoveAllPartitions() {
    m_grid->DeleteAllRows();
    m_items.clear();
    update();
}

// Null for a row outside the list. The record does not own the object, so its lifetime is the
// business of whoever supplied it.
CSearchedPartitionInfo* CMultipleChoosePartitionListCtrl::GetPartitionInfo(int row) const {
    if (row < 0 || static_cast<size_t>(row) >= m_items.size()) return nullptr;
    return m_items[static_cast<size_t>(row)].partition;
}

int CMultipleChoosePartitionListCtrl::IsPartitionChecked(int row) const {
    if (row < 0 || static_cast<size_t>(row) >= m_items.size()) return 0;
    const GridRow* r = m_grid->GetRow(row);
    return r != nullptr ? r->IsFirstCellChecked() : 0;
}

int CMultipleChoosePartitionListCtrl::GetCheckedCount() const {
    int count = 0;
    for (size_t i = 0; i < m_items.size(); ++i) count += IsPartitionChecked(static_cast<int>(i)) != 0 ? 1 : 0;
    return count;
}

void CMultipleChoosePartitionListCtrl::OnCheckBoxChanged(int checked, int rowIndex, int cellIndex, int itemIndex) {
    if (rowIndex < 0 || static_cast<size_t>(rowIndex) >= m_items.size()) return;
    if (cellIndex == 0) {
        if (m_layoutView == nullptr) return;
        const PartitionBoxInfo box = BoxOf(m_items[static_cast<size_t>(rowIndex)]);
        if (checked != 0) AddPartitionBox(*m_layoutView, box);
        else RemovePartitionBox(*m_layoutView, box);
        return;
    }
    // The window serves only as a switch: the signal leaves from this widget, and nothing is
    // emitted when no window is set or it has been destroyed.
    if (m_optionWindow != nullptr) emit optionChanged(OptionClick{rowIndex, cellIndex, itemIndex, checked});
}

void CMultipleChoosePartitionListCtrl::resizeEvent(QResizeEvent*) { m_grid->setGeometry(rect()); }

void CMultipleChoosePartitionListCtrl::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), FromColorRef(kBackground));
}
