// A flat progress bar with the platform's progress-control semantics (range, position, step, wrap, colours).
#pragma once

#include <QWidget>

#include "platform/ui/WinTypes.h"

namespace velta::ui {

class ProgressCtrl : public QWidget {
    Q_OBJECT
public:
    explicit ProgressCtrl(QWidget* parent = nullptr);

    // PBM_SETRANGE32: the position is clamped into the new range. A reversed range is put in order.
    void SetRange32(int lower, int upper);
    void GetRange(int& lower, int& upper) const { lower = m_lower; upper = m_upper; }
    int GetPos() const { return m_pos; }
    // PBM_SETPOS: clamped to the range; returns the previous position.
    int SetPos(int pos);
    // PBM_DELTAPOS: moves by delta, clamped; returns the previous position.
    int OffsetPos(int delta);
    // PBM_SETSTEP: returns the previous step (default 10).
    int SetStep(int step);
    // PBM_STEPIT: advances by the step; passing the maximum starts over from the minimum. Returns the previous position.
    int StepIt();
    ColorRef SetBarColor(ColorRef color);
    ColorRef SetBkColor(ColorRef color);
    ColorRef BarColor() const { return m_bar; }
    ColorRef BkColor() const { return m_bk; }

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    int Clamp(long long v) const;
    int m_lower = 0;
    int m_upper = 100;
    int m_pos = 0;
    int m_step = 10;
    ColorRef m_bar = RGB(0, 120, 215);
    ColorRef m_bk = RGB(230, 230, 230);
};

}  // namespace velta::ui
