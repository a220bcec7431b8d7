// Fixed-pane splitting over QSplitter: explicit sizes on resize, the clamp when a drag ends, a flat bar.
#include "CExSplitterWnd.h"

#include <QPainter>
#include <QResizeEvent>

namespace {

// Holds one pane of a two-pane splitter at a configured size. SetLayout stores the layout, and
// ApplyFixedSize turns it into pane sizes at once when the splitter is visible, otherwise at a
// later resize or show. After a drag OnMoved asks ClampFixedPane whether the first pane must be
// corrected. m_laidOut records that the configured size has been applied. Mode 0, or a pane count
// other than 2, leaves the sizes to QSplitter.
constexpr int kMinFirstRow = 20;

class FlatHandle : public QSplitterHandle {
public:
    FlatHandle(Qt::Orientation o, CExSplitterWnd* parent) : QSplitterHandle(o, parent), m_owner(parent) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), velta::ui::FromColorRef(m_owner->Color()));
    }

private:
    CExSplitterWnd* m_owner;
};

}  // namespace

int ClampFixedPane(const SplitterLayout& l, int total, int bar, int first, int fixed) {
    if (l.mode == 0) return -1;
    if (l.fixedPane == 0) {
        if (fixed < l.minimum) return l.minimum;
        if (fixed > l.maximum) return l.maximum;
        return -1;
    }
    // The result is the first pane's size, so a limit on the second is turned round: total 400,
    // bar 4 and minimum 100 give 296.
    if (fixed < l.minimum) return total - bar - l.minimum;
    if (fixed > l.maximum) return total - bar - l.maximum;
    // Reached only with the second pane in range, so its limits win over the first row's minimum.
    if (l.mode == 1 && first < kMinFirstRow) return kMinFirstRow;
    return -1;
}

CExSplitterWnd::CExSplitterWnd(QWidget* parent) : QSplitter(parent) {
    setChildrenCollapsible(false);
    // The clamp runs once, when the drag ends, as the bar is let go.
    setOpaqueResize(false);
    connect(this, &QSplitter::splitterMoved, this, [this] { OnMoved(); });
}

void CExSplitterWnd::SetLayout(const SplitterLayout& layout) {
    m_layout = layout;
    if (layout.mode == 1) setOrientation(Qt::Vertical);
    else if (layout.mode == 2) setOrientation(Qt::Horizontal);
    // Only panes already added get a stretch factor, so add both before this call.
    for (int i = 0; i < count(); ++i) setStretchFactor(i, i == layout.fixedPane ? 0 : 1);
    m_laidOut = false;
    if (isVisible()) ApplyFixedSize(false);
}

void CExSplitterWnd::SetColor(velta::ui::ColorRef color) {
    m_color = color;
    for (int i = 0; i < count(); ++i) {
        if (QSplitterHandle* h = handle(i)) h->update();
    }
}

QSplitterHandle* CExSplitterWnd::createHandle() { return new FlatHandle(orientation(), this); }

void CExSplitterWnd::ApplyFixedSize(bool keepDraggedFirst) {
    if (m_layout.mode == 0 || count() != 2) return;
    const int total = orientation() == Qt::Vertical ? height() : width();
    const int bar = handleWidth();
    const int room = total - bar;
    if (room <= 0) return;
    int first = 0;
    // A fixed first pane keeps its dragged size. A fixed second pane returns to the configured
    // one: total 400, bar 4 and size 120 make the first pane 276.
    if (m_layout.fixedPane == 0) first = keepDraggedFirst ? sizes().value(0) : m_layout.size;
    else first = room - m_layout.size;  // a drag never changes the configured size
    if (first < 0) first = 0;
    setSizes({first, room - first > 0 ? room - first : 0});
    m_laidOut = true;
}

void CExSplitterWnd::resizeEvent(QResizeEvent* e) {
    QSplitter::resizeEvent(e);
    // The base call has already shared out the new space by stretch factor, and sizes() is read
    // from that result.
    ApplyFixedSize(m_laidOut);
}

void CExSplitterWnd::showEvent(QShowEvent* e) {
    QSplitter::showEvent(e);
    if (!m_laidOut) ApplyFixedSize(false);
}

void CExSplitterWnd::OnMoved() {
    if (m_layout.mode == 0 || count() != 2) return;
    const QList<int> s = sizes();
    const int total = orientation() == Qt::Vertical ? height() : width();
    const int first = ClampFixedPane(m_layout, total, handleWidth(), s.value(0), s.value(m_layout.fixedPane));
    if (first < 0) return;
    const int room = total - handleWidth();
    // setSizes does not emit splitterMoved, so this correction does not call OnMoved again.
    setSizes({first, room - first > 0 ? room - first : 0});
}
