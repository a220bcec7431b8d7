// Header captions in blue RGB(0, 0, 255), "MS Sans Serif" 14 px, over a model that holds only the columns.
#include "CExtendHeaderCtrl.h"

#include <QPainter>
#include <QStyleOptionHeader>

#include "platform/ui/Fonts.h"
#include "platform/ui/Text.h"
#include "platform/ui/WinTypes.h"

using namespace velta::ui;

// Builds a header over a model that gets columns with captions and alignments but no rows.
// InsertItem adds the model column first and then sizes the section that the view creates for it,
// so call order is column order. The view's section length serves as the total width and tells
// paintEvent where the columns end. Section edges can be dragged, but the sections do not react to
// clicks.
CExtendHeaderCtrl::CExtendHeaderCtrl(QWidget* parent) : QHeaderView(Qt::Horizontal, parent) {
    setModel(&m_model);
    setFont(MakeFont("MS Sans Serif", 14));
    QPalette pal = palette();
    pal.setColor(QPalette::ButtonText, FromColorRef(RGB(0, 0, 255)));
    pal.setColor(QPalette::WindowText, FromColorRef(RGB(0, 0, 255)));
    setPalette(pal);
    setStretchLastSection(false);
    setSectionResizeMode(QHeaderView::Interactive);
    setSectionsClickable(false);
    setHighlightSections(false);
    setMinimumSectionSize(0);
    setFixedHeight(kHeight);
}

int CExtendHeaderCtrl::InsertItem(const std::string& text, int width, int alignment) {
    const int column = m_model.columnCount();
    m_model.insertColumns(column, 1);
    Qt::Alignment align = Qt::AlignLeft;
    if (alignment == 1) align = Qt::AlignRight;
    else if (alignment == 2) align = Qt::AlignHCenter;
    m_model.setHeaderData(column, Qt::Horizontal, Qs(text), Qt::DisplayRole);
    m_model.setHeaderData(column, Qt::Horizontal, QVariant::fromValue(align | Qt::AlignVCenter), Qt::TextAlignmentRole);
    // A negative width becomes 0, which the minimum section size of 0 lets through.
    resizeSection(column, width < 0 ? 0 : width);
    return column;
}

int CExtendHeaderCtrl::GetTotalWidth() const { return length(); }

void CExtendHeaderCtrl::paintEvent(QPaintEvent* e) {
    QHeaderView::paintEvent(e);
    // The columns' right edge in viewport coordinates: a length of 300 scrolled by 50 ends at 250,
    // leaving 150 pixels to fill in a viewport 400 wide.
    const int end = length() - offset();
    if (end >= viewport()->width()) return;
    QPainter painter(viewport());
    QStyleOptionHeader filler;
    filler.initFrom(this);
    filler.rect = QRect(end, 0, viewport()->width() - end, viewport()->height());
    filler.position = QStyleOptionHeader::End;
    style()->drawControl(QStyle::CE_Header, &filler, &painter, this);
}
