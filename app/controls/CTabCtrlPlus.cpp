// Tab strip layout, painting and the press/release protocol of the close boxes.
#include "CTabCtrlPlus.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>

#include "platform/ui/DialogBase.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/Messages.h"
#include "platform/ui/Paint.h"
#include "platform/ui/Text.h"
#include "platform/ui/WinTypes.h"

using namespace velta::ui;

namespace {

// Lays out a strip of tabs, paints it and shows the page of the selected tab below. Pages are
// registered with AddPage first, and AddTab then refers to them by index. SelectTab switches the
// visible page, and Layout places the tabs again after one is added or removed. The mouse handlers
// tell the parent window about a change; calls made by code send no message.
constexpr ColorRef kStripBackground = 0xCDCDCD;
constexpr ColorRef kTabFrame = 0xBDAA9C;
constexpr ColorRef kCrossPressed = 0x404040;
constexpr ColorRef kSelectedBottom = 0xEFDBCE;
constexpr ColorRef kSelectedTop = 0xFF8600;
constexpr int kFirstTabExtra = 40;
constexpr int kCloseTabExtra = 50;
constexpr int kCaptionIndent = 18;

}  // namespace

void TabItem::DeriveCloseRect() {
    const int right = rect.x() + rect.width();
    const int bottom = rect.y() + rect.height();
    // The box is 8 pixels wide: for a tab at x 0 with width 100 it covers x 80 to 87. The extra -1
    // is there because a QRect built from two points includes both.
    closeRect = QRect(QPoint(right - 20, rect.y() + 6), QPoint(right - 12 - 1, bottom - 6 - 1));
}

CTabCtrlPlus::CTabCtrlPlus(QWidget* parent) : QWidget(parent), m_font(MakeFont("MS Sans Serif", 14)) {
    // Qt no longer clears the background, so paintEvent has to fill the whole widget before it
    // draws.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void CTabCtrlPlus::AddPage(QWidget* page) {
    if (page == nullptr) return;
    page->setParent(this);
    SetDlgCtrlID(page, kPageId);
    // The page stays hidden and without size until SelectTab shows it and LayoutPages gives it the
    // page area.
    page->setGeometry(QRect());
    page->hide();
    m_pages.emplace_back(page);
}

int CTabCtrlPlus::TotalWidth() const {
    int sum = 0;
    for (const auto& t : m_tabs) sum += t->rect.width();
    // Matches Layout, which starts the tabs after the first one pixel early. With no tabs this
    // gives -1, so callers check for an empty strip first.
    return sum - 1;
}

void CTabCtrlPlus::AddTab(const std::string& caption, int pageIndex) {
    if (pageIndex < 0 || static_cast<size_t>(pageIndex) >= m_pages.size()) return;
    const int captionWidth = QFontMetrics(m_font).horizontalAdvance(Qs(caption));
    const int client = width();
    if (!m_tabs.empty() && TotalWidth() >= client) return;
    // The first tab gets no close box and is added even when wider than the strip. A caption of 60
    // pixels makes it 100 wide; later tabs with that caption are 110. In a strip of 300 two of
    // them take 209, and a third, needing 319, is refused.
    const bool closeBox = !m_tabs.empty();
    const int w = captionWidth + (closeBox ? kCloseTabExtra : kFirstTabExtra);
    // The strip never scrolls or wraps: a tab that does not fit is not added.
    if (!m_tabs.empty() && client < TotalWidth() + w) return;
    auto tab = std::make_shared<TabItem>();
    tab->rect = QRect(0, 0, w, kTabHeight);
    tab->caption = caption;
    tab->page = m_pages[static_cast<size_t>(pageIndex)];
    tab->hasCloseBox = closeBox ? 1 : 0;
    m_tabs.push_back(std::move(tab));
    Layout();
}

void CTabCtrlPlus::Layout() {
    int sum = 0;
    for (const auto& t : m_tabs) {
        // Widths of 100, 80 and 60 give left edges at 0, 99 and 179, so the first two tabs share a
        // frame column.
        const int left = sum == 0 ? 0 : sum - 1;
        t->rect.moveLeft(left);
        t->DeriveCloseRect();
        sum += t->rect.width();
    }
    repaint();
}

void CTabCtrlPlus::SelectTab(int index) {
    if (index < 0 || static_cast<size_t>(index) >= m_tabs.size()) return;
    for (const auto& t : m_tabs) {
        // All pages are hidden before one is shown, because several tabs may refer to the same
        // page.
        if (t->page) t->page->hide();
        t->selected = 0;
    }
    TabItem& tab = *m_tabs[static_cast<size_t>(index)];
    tab.selected = 1;
    if (tab.page) tab.page->show();
    LayoutPages();
    repaint();
}

void CTabCtrlPlus::RemoveTab(int index) {
    if (index < 0 || static_cast<size_t>(index) >= m_tabs.size()) return;
    // Selecting the first tab beforehand hides the page of the tab being closed. The page itself
    // stays in m_pages and can be given to a new tab.
    SelectTab(0);
    m_tabs.erase(m_tabs.begin() + index);
    Layout();
}

int CTabCtrlPlus::GetSelectedTab() const {
    for (size_t i = 0; i < m_tabs.size(); ++i) {
        if (m_tabs[i]->selected) return static_cast<int>(i);
    }
    return -1;
}

QWidget* CTabCtrlPlus::GetSelectedPage() const {
    const int i = GetSelectedTab();
    return i < 0 ? nullptr : m_tabs[static_cast<size_t>(i)]->page.data();
}

// Both corners are inclusive: a control of 200 by 100 gives x 4 to 195 and y 24 to 95.
QRect CTabCtrlPlus::PageArea() const { return QRect(QPoint(4, 24), QPoint(width() - 4 - 1, height() - 4 - 1)); }

void CTabCtrlPlus::LayoutPages() {
    QWidget* selected = GetSelectedPage();
    for (const auto& page : m_pages) {
        if (page && page != selected) page->setGeometry(QRect());
    }
    if (selected != nullptr) selected->setGeometry(PageArea());
}

void CTabCtrlPlus::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    LayoutPages();
}

void CTabCtrlPlus::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), FromColorRef(kStripBackground));
    p.setFont(m_font);
    for (const auto& t : m_tabs) {
        const QRect& r = t->rect;
        p.setPen(FromColorRef(kTabFrame));
        p.setBrush(Qt::NoBrush);
        // An outline is drawn one pixel beyond the rectangle's right and bottom, hence the
        // adjustment.
        p.drawRect(r.adjusted(0, 0, -1, -1));
        const int textRight = t->hasCloseBox ? t->closeRect.x() : r.x() + r.width();
        p.setPen(Qt::black);
        DrawTextDt(p, QRect(QPoint(r.x() + kCaptionIndent, r.y()), QPoint(textRight - 1, r.bottom())), Qs(t->caption),
                   DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_WORD_ELLIPSIS);
        if (t->hasCloseBox) {
            p.setPen(QPen(FromColorRef(t->closePressed ? kCrossPressed : kTabFrame), 2));
            const QRect& c = t->closeRect;
            p.drawLine(c.topLeft(), c.bottomRight() + QPoint(1, 1));
            p.drawLine(QPoint(c.right() + 1, c.top()), QPoint(c.left(), c.bottom() + 1));
        }
        if (t->selected) {
            // Painted over the frame's bottom line, so this must follow the outline.
            p.fillRect(QRect(QPoint(r.x() + 1, r.bottom()), QPoint(r.right() - 1, r.bottom())), FromColorRef(kSelectedBottom));
            p.fillRect(QRect(r.x() + 1, r.y() + 1, r.width() - 2, 2), FromColorRef(kSelectedTop));
        }
    }
}

void CTabCtrlPlus::mousePressEvent(QMouseEvent* e) {
    bool changed = false;
    if (e->button() == Qt::LeftButton) {
        const QPoint pt = e->position().toPoint();
        for (size_t i = 0; i < m_tabs.size(); ++i) {
            TabItem& t = *m_tabs[i];
            // Tested before the tab itself, since the box lies inside the tab and a press on it
            // must not select.
            if (t.hasCloseBox && t.closeRect.contains(pt)) {
                m_capture = true;
                t.closePressed = 1;
                update(t.rect);
                break;
            }
            if (t.rect.contains(pt) && !t.selected) {
                SelectTab(static_cast<int>(i));
                changed = true;
                break;
            }
        }
    }
    QWidget::mousePressEvent(e);
    // Sent last, when the loop is done with m_tabs, so a handler may add or remove tabs. Pressing
    // the selected tab sends nothing.
    if (changed) SendMsg(parentWidget(), WM_TAB_CHANGED);
}

void CTabCtrlPlus::mouseReleaseEvent(QMouseEvent* e) {
    bool removed = false;
    if (e->button() == Qt::LeftButton && m_capture) {
        m_capture = false;
        const QPoint pt = e->position().toPoint();
        for (size_t i = 0; i < m_tabs.size(); ++i) {
            TabItem& t = *m_tabs[i];
            if (t.hasCloseBox && t.closeRect.contains(pt)) {
                RemoveTab(static_cast<int>(i));
                removed = true;
                // The loop must end here: RemoveTab has erased the entry, so t and the index no
                // longer hold.
                break;
            }
            t.closePressed = 0;
            update(t.rect);
        }
        // A press that began on another tab's box would otherwise keep its pressed look.
        for (const auto& t : m_tabs) t->closePressed = 0;
        update();
    }
    QWidget::mouseReleaseEvent(e);
    if (removed) SendMsg(parentWidget(), WM_TAB_CHANGED);
}
