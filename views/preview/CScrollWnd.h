// A child window with its own two scroll bars and the scroll arithmetic: a content size of -1 hides a bar.
#pragma once

#include <QScrollBar>
#include <QWidget>

#include "views/preview/PreviewScroll.h"

class CScrollWnd : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWheelNotch = 120;

    explicit CScrollWnd(QWidget* parent = nullptr);

    void Create(const QRect& rect, QWidget* parent);
    virtual void UpdateScrollBars();

    void SetHorzRange(int n);
    void SetVertRange(int n);
    void SetHorzPage(int n);
    void SetVertPage(int n);
    // A scroll request on one bar (the platform's SB_ values).
    void OnHScroll(int request, int track = 0);
    void OnVScroll(int request, int track = 0);

    const velta::views::ScrollState& Horz() const { return m_horz; }
    const velta::views::ScrollState& Vert() const { return m_vert; }
    QScrollBar& HorzBar() { return m_hbar; }
    QScrollBar& VertBar() { return m_vbar; }
    // The area inside the shown bars.
    QRect ClientRect() const;

protected:
    virtual void OnVertScrollPos(int) {}
    virtual void OnHorzScrollPos(int) {}

    void resizeEvent(QResizeEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;
    void ShowBars(bool horizontal, bool vertical);
    void SyncBars();

    int m_contentWidth = -1;
    int m_contentHeight = -1;
    int m_horzPage = 10;
    int m_vertPage = 10;
    velta::views::ScrollState m_horz;
    velta::views::ScrollState m_vert;

private:
    QScrollBar m_hbar;
    QScrollBar m_vbar;
    bool m_syncing = false;
};
