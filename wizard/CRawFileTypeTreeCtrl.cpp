// The RAW type tree: each row's picture is its state image followed by its type icon, so the state image is the
// left part of the decoration and a press is hit-tested against that part only.
#include "wizard/CRawFileTypeTreeCtrl.h"

#include <QBitmap>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionViewItem>

#include "platform/ui/Resources.h"

namespace {
// Draws and keeps the check states of a two-level type tree. An item's state sits beside its id in
// kDataRole and, plus one, in kStateImageRole; SetState writes both and has RefreshIcon compose
// the picture again. Presses go through ToggleAt to ToggleItem, which carries a change down from a
// category to its types or up from a type to its category. CheckTypeId and TickedTypeIds set and
// read the ticks by id.
constexpr int kStateBitmap = 208;
constexpr int kStateImages = 4;
constexpr int kGap = 2;
constexpr int kIconSize = 16;
constexpr int kIconRole = Qt::UserRole + 2;
}  // namespace

CRawFileTypeTreeCtrl::CRawFileTypeTreeCtrl(QWidget* parent) : QTreeWidget(parent) {
    setHeaderHidden(true);
    setColumnCount(1);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The decoration holds both pictures: 16 + 2 + 16 = 34 pixels wide. StateImageRect uses the
    // same size, so drawing and hit test agree.
    setIconSize(QSize(kStateImageWidth + kGap + kIconSize, kIconSize));
    setSelectionMode(QAbstractItemView::SingleSelection);
    // The strip's images are 16 pixels wide; pure red is their transparent colour.
    QPixmap strip = velta::ui::LoadBitmapRes(kStateBitmap);
    if (!strip.isNull()) strip.setMask(strip.createMaskFromColor(QColor(255, 0, 0)));
    for (int i = 0; i < kStateImages; ++i) {
        QPixmap image(kStateImageWidth, kIconSize);
        image.fill(Qt::transparent);
        // A missing or too short strip leaves this image transparent, but it is still appended, so
        // m_stateImages has four entries and RefreshIcon's index stays in range.
        if (!strip.isNull() && strip.width() >= (i + 1) * kStateImageWidth) {
            QPainter p(&image);
            p.drawPixmap(0, 0, strip, i * kStateImageWidth, 0, kStateImageWidth, kIconSize);
        }
        m_stateImages.push_back(image);
    }
}

QTreeWidgetItem* CRawFileTypeTreeCtrl::AddCategory(const QString& name, const QIcon& icon) {
    auto* item = new QTreeWidgetItem(this, QStringList{name});
    item->setData(0, kDataRole, 0u);
    item->setData(0, kStateImageRole, 0);
    item->setData(0, kIconRole, icon);
    RefreshIcon(item);
    return item;
}

QTreeWidgetItem* CRawFileTypeTreeCtrl::AddType(QTreeWidgetItem* category, const QString& name, uint32_t id, const QIcon& icon) {
    auto* item = new QTreeWidgetItem(category, QStringList{name});
    // The low 16 bits are left for the state: id 5 gives 0x00050000, which is clear. An id must
    // fit in 16 bits, as higher bits are shifted out.
    item->setData(0, kDataRole, id << 16);
    item->setData(0, kStateImageRole, 0);
    item->setData(0, kIconRole, icon);
    RefreshIcon(item);
    return item;
}

uint32_t CRawFileTypeTreeCtrl::ItemData(const QTreeWidgetItem* item) {
    return item != nullptr ? item->data(0, kDataRole).toUInt() : 0;
}

int CRawFileTypeTreeCtrl::StateImageOf(const QTreeWidgetItem* item) {
    return item != nullptr ? item->data(0, kStateImageRole).toInt() : 0;
}

void CRawFileTypeTreeCtrl::RefreshIcon(QTreeWidgetItem* item) {
    QPixmap picture(kStateImageWidth + kGap + kIconSize, kIconSize);
    picture.fill(Qt::transparent);
    QPainter p(&picture);
    const int image = StateImageOf(item);
    // Image 0 means that no state was set yet, so the check area stays empty although StateOf
    // already reads as clear.
    if (image > 0 && image < kStateImages) p.drawPixmap(0, 0, m_stateImages[static_cast<size_t>(image)]);
    const QIcon icon = item->data(0, kIconRole).value<QIcon>();
    if (!icon.isNull()) p.drawPixmap(kStateImageWidth + kGap, 0, icon.pixmap(kIconSize, kIconSize));
    // Painting has to be finished before the pixmap is copied into the icon.
    p.end();
    item->setIcon(0, QIcon(picture));
}

void CRawFileTypeTreeCtrl::SetState(QTreeWidgetItem* item, uint32_t state) {
    // The upper half keeps the id while the state is replaced: id 5 ticked becomes 0x00050002 and
    // gets image 3.
    item->setData(0, kDataRole, (ItemData(item) & 0xFFFF0000u) | state);
    item->setData(0, kStateImageRole, static_cast<int>(state) + 1);
    RefreshIcon(item);
}

void CRawFileTypeTreeCtrl::SetChildrenState(QTreeWidgetItem* category, uint32_t state) {
    if (category == nullptr) return;
    // SetState is used rather than ToggleItem, so the category is not worked out again after each
    // child; it gets the same state once at the end.
    for (int i = 0; i < category->childCount(); ++i) SetState(category->child(i), state);
    SetState(category, state);
}

void CRawFileTypeTreeCtrl::UpdateParentState(QTreeWidgetItem* category) {
    if (category == nullptr) return;
    const int children = category->childCount();
    int ticked = 0;
    for (int i = 0; i < children; ++i) ticked += StateOf(category->child(i)) == kTicked ? 1 : 0;
    // With three types, one ticked gives partial and three give ticked. The test for 0 comes
    // first, so a category without types ends clear and not ticked.
    SetState(category, ticked == 0 ? kClear : (ticked == children ? kTicked : kPartial));
}

void CRawFileTypeTreeCtrl::ToggleItem(QTreeWidgetItem* item) {
    if (item == nullptr) return;
    // A partly ticked category counts as not ticked, so the first click ticks all its types and
    // the next clears them.
    const uint32_t state = StateOf(item) == kTicked ? kClear : kTicked;
    if (item->childCount() > 0) {
        SetChildrenState(item, state);
        return;
    }
    SetState(item, state);
    if (item->parent() != nullptr) UpdateParentState(item->parent());
}

void CRawFileTypeTreeCtrl::CheckTypeId(uint32_t id) {
    for (int c = 0; c < topLevelItemCount(); ++c) {
        QTreeWidgetItem* category = topLevelItem(c);
        for (int i = 0; i < category->childCount(); ++i)
            if (IdOf(category->child(i)) == id) SetState(category->child(i), kTicked);
        // This runs for categories without a match too, so each gets a state image; types that did
        // not match keep what they had.
        UpdateParentState(category);
    }
}

std::vector<uint32_t> CRawFileTypeTreeCtrl::TickedTypeIds() const {
    std::vector<uint32_t> ids;
    for (int c = 0; c < topLevelItemCount(); ++c) {
        const QTreeWidgetItem* category = topLevelItem(c);
        for (int i = 0; i < category->childCount(); ++i)
            if (StateOf(category->child(i)) == kTicked) ids.push_back(IdOf(category->child(i)));
    }
    return ids;
}

QRect CRawFileTypeTreeCtrl::StateImageRect(const QTreeWidgetItem* item) const {
    if (item == nullptr) return {};
    const QModelIndex index = indexFromItem(item);
    QStyleOptionViewItem option;
    // The style is asked for the decoration's place with the item's own icon, text and size, so
    // indentation and style margins are taken into account instead of being computed here.
    initViewItemOption(&option);
    option.rect = visualRect(index);
    option.features |= QStyleOptionViewItem::HasDecoration | QStyleOptionViewItem::HasDisplay;
    option.icon = item->icon(0);
    option.text = item->text(0);
    option.decorationSize = iconSize();
    const QRect decoration = style()->subElementRect(QStyle::SE_ItemViewItemDecoration, &option, this);
    return QRect(decoration.left(), decoration.top(), kStateImageWidth, decoration.height());
}

bool CRawFileTypeTreeCtrl::ToggleAt(const QPoint& pos) {
    QTreeWidgetItem* item = itemAt(pos);
    if (item == nullptr || !StateImageRect(item).contains(pos)) return false;
    ToggleItem(item);
    return true;
}

void CRawFileTypeTreeCtrl::mousePressEvent(QMouseEvent* e) {
    // A press on the check image stops here: the base class does not see it, so it neither selects
    // the row nor expands it.
    if (e->button() == Qt::LeftButton && ToggleAt(e->position().toPoint())) return;
    QTreeWidget::mousePressEvent(e);
}

void CRawFileTypeTreeCtrl::mouseDoubleClickEvent(QMouseEvent* e) {
    // Qt delivers the second press before the double click, and that press toggled already: a double click on the
    // image toggles twice in all, and does not expand or collapse the category.
    if (e->button() == Qt::LeftButton) {
        const QPoint pos = e->position().toPoint();
        QTreeWidgetItem* item = itemAt(pos);
        if (item != nullptr && StateImageRect(item).contains(pos)) return;
    }
    QTreeWidget::mouseDoubleClickEvent(e);
}
