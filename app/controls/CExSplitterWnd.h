// A two-pane splitter whose fixed pane keeps its size when the window is resized and is held within a range after
// a drag; its bar is painted flat in one colour.
#pragma once

#include <QSplitter>

#include "platform/ui/WinTypes.h"

struct SplitterLayout {
    int mode = 0;       // 0 plain, 1 two rows, 2 two columns
    int fixedPane = 0;  // 0 the first pane keeps its size, 1 the second
    int size = 0;       // the fixed pane's size in pixels
    int minimum = 0;
    int maximum = 0;
};

// The first pane's new size after a drag, or -1 when it stays: total is the splitter's size along its direction,
// bar the bar width, first and fixed the sizes the drag left the first and the fixed pane.
int ClampFixedPane(const SplitterLayout& layout, int total, int bar, int first, int fixed);

class CExSplitterWnd : public QSplitter {
    Q_OBJECT
public:
    explicit CExSplitterWnd(QWidget* parent = nullptr);
    // Sets the layout; the orientation follows the mode (rows are vertical).
    void SetLayout(const SplitterLayout& layout);
    const SplitterLayout& Layout() const { return m_layout; }
    void SetColor(velta::ui::ColorRef color);
    velta::ui::ColorRef Color() const { return m_color; }

protected:
    QSplitterHandle* createHandle() override;
    void resizeEvent(QResizeEvent* e) override;
    void showEvent(QShowEvent* e) override;

private:
    void ApplyFixedSize(bool keepDraggedFirst);
    void OnMoved();

    SplitterLayout m_layout;
    velta::ui::ColorRef m_color = 0xCDCDCD;
    bool m_laidOut = false;
};
