// Progress bar painted by us, so that it looks the same under every style and in screenshots.
#include "ProgressCtrl.h"

#include <QPainter>

namespace velta::ui {

// Holds a range, a position and a step, and paints the filled share as a plain rectangle. SetPos,
// OffsetPos and SetRange32 go through Clamp, while StepIt wraps by itself, so the position stays
// within the range.
ProgressCtrl::ProgressCtrl(QWidget* parent) : QWidget(parent) {}

int ProgressCtrl::Clamp(long long v) const {
    if (v < m_lower) return m_lower;
    if (v > m_upper) return m_upper;
    return static_cast<int>(v);
}

void ProgressCtrl::SetRange32(int lower, int upper) {
    if (lower > upper) std::swap(lower, upper);
    m_lower = lower;
    m_upper = upper;
    m_pos = Clamp(m_pos);
    update();
}

int ProgressCtrl::SetPos(int pos) {
    const int old = m_pos;
    m_pos = Clamp(pos);
    if (m_pos != old) update();
    return old;
}

// The sum is made in 64 bits, so a large delta ends at a bound instead of overflowing.
int ProgressCtrl::OffsetPos(int delta) { return SetPos(Clamp(static_cast<long long>(m_pos) + delta)); }

int ProgressCtrl::SetStep(int step) {
    const int old = m_step;
    m_step = step;
    return old;
}

int ProgressCtrl::StepIt() {
    const int old = m_pos;
    const long long span = static_cast<long long>(m_upper) - m_lower;
    // An empty range has nowhere to step, and the remainder below would divide by zero.
    if (span == 0) return old;
    long long next = static_cast<long long>(m_pos) + m_step;
    // In 0 to 100 with step 10, position 95 gives 105 and wraps to 5; landing exactly on 100 stays
    // there. With step -10, position 5 gives -5 and wraps to 95.
    if (next > m_upper) next = m_lower + (next - m_lower) % span;
    else if (next < m_lower) next = m_upper - (m_lower - next) % span;
    m_pos = static_cast<int>(next);
    if (m_pos != old) update();
    return old;
}

ColorRef ProgressCtrl::SetBarColor(ColorRef color) {
    const ColorRef old = m_bar;
    m_bar = color;
    update();
    return old;
}

ColorRef ProgressCtrl::SetBkColor(ColorRef color) {
    const ColorRef old = m_bk;
    m_bk = color;
    update();
    return old;
}

void ProgressCtrl::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), FromColorRef(m_bk));
    const long long span = static_cast<long long>(m_upper) - m_lower;
    if (span <= 0) return;
    // Position 25 of 0 to 100 in a 200 pixel wide bar fills 50 pixels.
    const int filled = static_cast<int>((static_cast<long long>(m_pos) - m_lower) * width() / span);
    if (filled > 0) p.fillRect(QRect(0, 0, filled, height()), FromColorRef(m_bar));
}

}  // namespace velta::ui
