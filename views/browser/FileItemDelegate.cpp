// Row drawing with the deleted mark laid over the icon, 5 pixels below its top.
#include "views/browser/FileItemDelegate.h"

#include <QApplication>
#include <QPainter>

#include "app/UiHelpers.h"
#include "platform/ui/Resources.h"

namespace {

// Lets the style paint each row first, then lays the mark over rows whose index answers true for
// kDeletedRole. CheckIndicatorRect and paint both ask the widget's own style for its layout
// rectangles, so hit tests and the mark follow what is drawn.
constexpr int kDeletedMarkBitmap = 392;
constexpr int kMarkDrop = 5;

}  // namespace

FileItemDelegate::FileItemDelegate(QObject* parent)
    : QStyledItemDelegate(parent), m_deletedMark(velta::ui::LoadBitmapRes(kDeletedMarkBitmap).toImage()) {}

QRect FileItemDelegate::CheckIndicatorRect(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    // The copy is filled from the index first, because the style places the box by what the row
    // holds, such as its check state.
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    const QStyle* style = opt.widget != nullptr ? opt.widget->style() : QApplication::style();
    return style->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &opt, opt.widget);
}

void FileItemDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    QStyledItemDelegate::paint(painter, option, index);
    // Without a loaded mark the row stays as the style drew it.
    if (!index.data(kDeletedRole).toBool() || m_deletedMark.isNull()) return;
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    const QStyle* style = opt.widget != nullptr ? opt.widget->style() : QApplication::style();
    const QRect icon = style->subElementRect(QStyle::SE_ItemViewItemDecoration, &opt, opt.widget);
    DrawMaskedBitmap(*painter, m_deletedMark, icon.left(), icon.top() + kMarkDrop);
}
