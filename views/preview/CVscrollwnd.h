// The scroll bar the preview dialog shows beside its Text and Hex views: every request on it, and the keys and
// wheel of the views, are posted on to the dialog.
#pragma once

#include <QScrollBar>
#include <QWidget>

#include "views/preview/PreviewScroll.h"

class CVscrollwnd : public QWidget {
    Q_OBJECT
public:
    explicit CVscrollwnd(QWidget* parent = nullptr);

    // The bar shows a state kept elsewhere: its range, page and position, enabled or not.
    void Show(const velta::views::ScrollState& state, bool enabled);
    QScrollBar& Bar() { return m_bar; }

    // A view's key: arrows, page keys, Home and End become scroll requests.
    void OnViewKey(int key);
    void ForwardScroll(int request);

signals:
    // Queued, as a posted message is.
    void scrollRequest(int request, int track);

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    QScrollBar m_bar;
    bool m_showing = false;
};
