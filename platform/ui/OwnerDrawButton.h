// A button that paints itself from its state, in place of an owner-drawn button's DrawItem.
#pragma once

#include <QAbstractButton>

class QPainter;

namespace velta::ui {

struct DrawItemState {
    bool selected = false;  // ODS_SELECTED: pressed
    bool disabled = false;  // ODS_DISABLED
    bool focus = false;     // ODS_FOCUS
    bool hover = false;     // the mouse is over the button
};

class OwnerDrawButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit OwnerDrawButton(QWidget* parent = nullptr);
    bool IsHover() const { return m_hover; }
    DrawItemState State() const;

protected:
    virtual void DrawItem(QPainter& painter, const DrawItemState& state) = 0;
    // Hover tracking (the mouse entered or left).
    virtual void OnHoverChanged(bool hover);

    void paintEvent(QPaintEvent* e) override;
    void enterEvent(QEnterEvent* e) override;
    void leaveEvent(QEvent* e) override;

private:
    bool m_hover = false;
};

}  // namespace velta::ui
