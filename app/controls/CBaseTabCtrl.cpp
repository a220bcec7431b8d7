// Tab bar painting by draw mode: the system's, owner-drawn tabs, or frame, back tabs and the selected tab last.
#include "CBaseTabCtrl.h"

#include <QGuiApplication>
#include <QPainter>
#include <QScreen>

#include "platform/ui/SysColor.h"

using namespace velta::ui;

namespace {

// Paints a tab bar in one of three ways chosen by m_drawMode, over a background that paintEvent
// fills first in each case. Outside the system mode the painting goes through the virtual
// DrawItem, DrawFrame and DrawTabBorder, which are empty here, so a subclass supplies the look.
// The depth override is shared by the whole process, and DisplayDepth prefers it while it is above
// 0.
int g_depthForTests = 0;

}  // namespace

CBaseTabCtrl::CBaseTabCtrl(QWidget* parent) : QTabBar(parent) { setDrawBase(false); }

void CBaseTabCtrl::SetDrawMode(int mode) {
    m_drawMode = mode;
    update();
}

void CBaseTabCtrl::SetBkgndColor(ColorRef color) {
    m_background = color;
    update();
}

int CBaseTabCtrl::DisplayDepth() {
    if (g_depthForTests > 0) return g_depthForTests;
    QScreen* screen = QGuiApplication::primaryScreen();
    return screen != nullptr ? screen->depth() : 32;
}

void CBaseTabCtrl::SetDisplayDepthForTests(int depth) { g_depthForTests = depth; }

void CBaseTabCtrl::DrawItem(TabDrawItem&) {}
void CBaseTabCtrl::DrawFrame(TabDrawItem&) {}
void CBaseTabCtrl::DrawTabBorder(TabDrawItem&) {}
ColorRef CBaseTabCtrl::TabColor(bool) const { return GetSysColor(COLOR_BTNFACE); }
ColorRef CBaseTabCtrl::TabTextColor(bool) const { return GetSysColor(COLOR_WINDOWTEXT); }

void CBaseTabCtrl::paintEvent(QPaintEvent* e) {
    {
        // This painter has to end before QTabBar::paintEvent opens its own on the same widget,
        // hence the inner block.
        QPainter p(this);
        p.fillRect(rect(), FromColorRef(m_background != kNoColor ? m_background : GetSysColor(COLOR_BTNFACE)));
    }
    if (m_drawMode == kSystemDraws) {
        QTabBar::paintEvent(e);
        return;
    }
    QPainter p(this);
    p.setFont(font());
    const int selected = currentIndex();
    if (m_drawMode == kOwnerDrawTabs) {
        for (int i = 0; i < count(); ++i) {
            TabDrawItem item{&p, tabRect(i), i, i == selected};
            DrawItem(item);
        }
        return;
    }
    int tabsBottom = 0;
    // Tabs at y 0 with a height of 24 give 24, so the frame starts at row 22, level with their
    // last two rows.
    for (int i = 0; i < count(); ++i) tabsBottom = std::max(tabsBottom, tabRect(i).y() + tabRect(i).height());
    TabDrawItem frame{&p, QRect(QPoint(0, tabsBottom - 2), QPoint(width() - 1, height() - 1)), -1, false};
    DrawFrame(frame);
    // Going from last to first leaves the lower index on top where back tabs overlap.
    for (int i = count() - 1; i >= 0; --i) {
        if (i == selected) continue;
        TabDrawItem item{&p, tabRect(i).adjusted(0, 0, 0, -2), i, false};
        DrawItem(item);
        DrawTabBorder(item);
    }
    if (selected >= 0) {
        // Painted last and 2 pixels taller at both ends, the selected tab can cover the frame's
        // top line.
        TabDrawItem item{&p, tabRect(selected).adjusted(0, -2, 0, 2), selected, true};
        DrawItem(item);
        DrawTabBorder(item);
    }
}
