// The details part of a progress box: hidden, the bar and Cancel move up and the window shrinks to a fixed height;
// shown again, all three go back where the template put them.
#pragma once

#include <QRect>
#include <QWidget>
#include <functional>

class CollapsibleDetails {
public:
    // Remembers where the template put the bar, Cancel and the window; the details start shown.
    void Capture(QWidget* window, QWidget* bar, QWidget* cancel) {
        m_window = window;
        m_bar = bar;
        m_cancel = cancel;
        m_barRect = bar->geometry();
        m_cancelRect = cancel->geometry();
        m_windowRect = window->rect();
        m_shown = true;
    }
    bool Shown() const { return m_shown; }
    void SetShown(bool shown) { m_shown = shown; }

    // Places the bar, Cancel and the window for the current state.
    void Apply(int collapsedHeight) const {
        if (m_window == nullptr) return;
        if (m_shown) {
            m_bar->setGeometry(m_barRect);
            m_cancel->setGeometry(m_cancelRect);
            m_window->resize(m_windowRect.size());
            return;
        }
        const int up = m_windowRect.bottom() + 1 - collapsedHeight;
        m_bar->setGeometry(m_barRect.translated(0, -up));
        m_cancel->setGeometry(m_cancelRect.translated(0, -up));
        m_window->resize(m_windowRect.width(), collapsedHeight);
    }

    // The collapse or expand button: the dialog's own detail items shown or hidden, the window placed, and only the
    // button that undoes it left visible.
    void Toggle(bool show, const std::function<void(bool)>& showItems, int collapsedHeight, QWidget* expand,
                QWidget* collapse) {
        m_shown = show;
        showItems(show);
        Apply(collapsedHeight);
        expand->setVisible(!show);
        collapse->setVisible(show);
    }

private:
    QWidget* m_window = nullptr;
    QWidget* m_bar = nullptr;
    QWidget* m_cancel = nullptr;
    QRect m_barRect;
    QRect m_cancelRect;
    QRect m_windowRect;
    bool m_shown = true;
};
