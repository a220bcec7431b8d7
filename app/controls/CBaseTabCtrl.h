// A tab bar that can paint itself: a background colour of its own and, in its fullest mode, the page frame, every
// tab and every tab border through four overridable operations.
#pragma once

#include <QRect>
#include <QTabBar>
#include <cstdint>

#include "platform/ui/WinTypes.h"

class QPainter;

// The draw-item record of one tab or of the page frame.
struct TabDrawItem {
    QPainter* painter = nullptr;
    QRect rect;
    int itemId = -1;  // the tab index; -1 for the frame
    bool selected = false;
};

class CBaseTabCtrl : public QTabBar {
    Q_OBJECT
public:
    static constexpr velta::ui::ColorRef kNoColor = 0xFFFFFFFFu;
    enum DrawMode { kSystemDraws = 0, kOwnerDrawTabs = 1, kPaintEverything = 2 };

    explicit CBaseTabCtrl(QWidget* parent = nullptr);

    void SetDrawMode(int mode);
    int DrawMode() const { return m_drawMode; }
    // kNoColor: none, COLOR_BTNFACE stands in.
    void SetBkgndColor(velta::ui::ColorRef color);
    velta::ui::ColorRef BkgndColor() const { return m_background; }

    // The display's bits per pixel (the screen's, unless a test set one; 0 restores the screen's).
    static int DisplayDepth();
    static void SetDisplayDepthForTests(int depth);

    virtual void DrawItem(TabDrawItem& item);
    virtual void DrawFrame(TabDrawItem& item);
    virtual void DrawTabBorder(TabDrawItem& item);
    virtual velta::ui::ColorRef TabColor(bool selected) const;
    virtual velta::ui::ColorRef TabTextColor(bool selected) const;

protected:
    void paintEvent(QPaintEvent* e) override;

    velta::ui::ColorRef m_background = kNoColor;
    int m_drawMode = kSystemDraws;
};
