// Menu drawing through a style over the application's: item size, background, selected frame and text place.
#include "CXPMenu.h"

#include <QApplication>
#include <QPainter>
#include <QPointer>
#include <QProxyStyle>
#include <QStyleOptionMenuItem>

#include "platform/ui/Text.h"

namespace {

// Gives popup menus a flat look by routing their sizes, margins and painting through one shared
// proxy style. The CXPMenu constructor fetches that style from MenuStyle and sets it on the menu;
// requests the overrides do not handle go on to QProxyStyle. Command ids travel in the action's
// data, stored by AppendItem and read back by CommandOf.
const QColor kBackground(0xF1, 0xF1, 0xF1);
const QColor kSelected(0xBD, 0xBD, 0xBD);
constexpr int kTextIndent = 8;

class XPMenuStyle : public QProxyStyle {
public:
    QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size, const QWidget* widget) const override {
        // The measured content size is ignored, so a long caption does not widen its item.
        if (type == CT_MenuItem) return QSize(CXPMenu::kItemWidth, CXPMenu::kItemHeight);
        return QProxyStyle::sizeFromContents(type, option, size, widget);
    }
    int pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const override {
        switch (metric) {
        case PM_MenuPanelWidth:
        case PM_MenuHMargin:
        case PM_MenuVMargin:
        case PM_MenuDesktopFrameWidth: return 0;
        default: return QProxyStyle::pixelMetric(metric, option, widget);
        }
    }
    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter, const QWidget* widget) const override {
        if (element == PE_PanelMenu || element == PE_FrameMenu) {
            painter->fillRect(option->rect, kBackground);
            return;
        }
        QProxyStyle::drawPrimitive(element, option, painter, widget);
    }
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter, const QWidget* widget) const override {
        if (element == CE_MenuEmptyArea) {
            painter->fillRect(option->rect, kBackground);
            return;
        }
        if (element != CE_MenuItem) {
            QProxyStyle::drawControl(element, option, painter, widget);
            return;
        }
        const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
        // Items without text, separators included, return before any fill and leave what is
        // already painted there.
        if (item == nullptr || item->text.isEmpty()) return;
        const QRect r = item->rect;
        if (item->state & State_Selected) {
            painter->setPen(Qt::black);
            painter->setBrush(Qt::NoBrush);
            // A one pixel pen draws one pixel beyond the rectangle's width and height, hence the
            // -1. A 160 x 25 item gets a 158 x 23 fill inside the frame.
            painter->drawRect(r.adjusted(0, 0, -1, -1));
            painter->fillRect(r.adjusted(1, 1, -1, -1), kSelected);
        } else {
            painter->fillRect(r, kBackground);
        }
        painter->setPen(Qt::black);
        // Only the part before the first tab is drawn, which drops a shortcut: "Open\tCtrl+O"
        // shows "Open".
        painter->drawText(r.adjusted(kTextIndent, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                          item->text.section(QLatin1Char('\t'), 0, 0));
    }
};

// One style for every such menu, owned by the application so it outlives them.
QStyle* MenuStyle() {
    // QMenu does not take ownership in setStyle. The QPointer turns null once the application has
    // deleted the style, so no stale pointer is returned.
    static QPointer<XPMenuStyle> style;
    if (!style) {
        style = new XPMenuStyle;
        style->setParent(qApp);
    }
    return style.data();
}

}  // namespace

CXPMenu::CXPMenu(QWidget* parent) : QMenu(parent) { setStyle(MenuStyle()); }

QAction* CXPMenu::AppendItem(int commandId, const std::string& text) {
    QAction* action = addAction(velta::ui::Qs(text));
    action->setData(commandId);
    return action;
}

// An action without data also yields 0, so a command id of 0 cannot be told apart from none.
int CXPMenu::CommandOf(const QAction* action) { return action != nullptr ? action->data().toInt() : 0; }
