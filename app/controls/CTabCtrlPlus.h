// The file page's tab strip: painted tabs of height 21, a close box on every tab but the first, one registered page
// shown below the strip per tab, and WM_TAB_CHANGED to the parent for the user's own changes.
#pragma once

#include <QFont>
#include <QPointer>
#include <QRect>
#include <QWidget>
#include <memory>
#include <string>
#include <vector>

struct TabItem {
    QRect rect;  // strip client coordinates
    std::string caption;
    QPointer<QWidget> page;  // not owned
    int hasCloseBox = 0;
    int selected = 0;
    QRect closeRect;
    int closePressed = 0;

    // From 20 to 12 pixels left of the right edge, 6 pixels in from the top and the bottom.
    void DeriveCloseRect();
};

class CTabCtrlPlus : public QWidget {
    Q_OBJECT
public:
    static constexpr int kPageId = 1314;
    static constexpr int kTabHeight = 21;

    explicit CTabCtrlPlus(QWidget* parent = nullptr);

    // The page becomes a hidden child of the strip; the strip does not own it beyond that.
    void AddPage(QWidget* page);
    // Appends an unselected tab showing the registered page at pageIndex; refused when it does not fit.
    void AddTab(const std::string& caption, int pageIndex);
    void SelectTab(int index);
    void RemoveTab(int index);
    int GetSelectedTab() const;
    QWidget* GetSelectedPage() const;

    int TabCount() const { return static_cast<int>(m_tabs.size()); }
    const TabItem& Tab(int index) const { return *m_tabs.at(static_cast<size_t>(index)); }
    const QFont& StripFont() const { return m_font; }
    // (4, 24) to (cx - 4, cy - 4).
    QRect PageArea() const;

protected:
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    void Layout();
    void LayoutPages();
    int TotalWidth() const;

    std::vector<QPointer<QWidget>> m_pages;
    std::vector<std::shared_ptr<TabItem>> m_tabs;
    QFont m_font;
    bool m_capture = false;
};
