// The preview window of one found file, already written to a temporary file: Text, Hex and Image tabs, one
// shared scroll position for the first two, and a skinned caption with its own buttons.
#pragma once

#include <QImage>
#include <QLabel>
#include <QScrollBar>
#include <QTimer>
#include <map>
#include <string>

#include "app/CDUIButton.h"
#include "app/controls/CButtonPlus.h"
#include "app/controls/CTabCtrlSTEx.h"
#include "platform/ui/DialogBase.h"
#include "platform/ui/EdgeResize.h"
#include "platform/ui/TitleBandDrag.h"
#include "res/dialogs/Dlg302FilePreview.h"
#include "views/preview/CHexFilePreViewEdit.h"
#include "views/preview/CImageWindow.h"
#include "views/preview/CTextFilePreViewEdit.h"
#include "views/preview/CVscrollwnd.h"
#include "views/preview/PreviewScroll.h"

// A modal window that holds its three views, scroll strip and buttons as members and shares one
// scroll state between the text and hex views. The caller sets the path and title, then runs
// DoModal; OnInitDialog reads both and loads the views. Scroll requests change m_position, and
// m_throttle with m_trailingRefresh decides when the page on screen follows. The frame is drawn
// and hit-tested by the class itself, so the caption, border and button sizes below serve
// painting, layout and mouse handling alike.
class CFilePreViewDlg : public velta::ui::DialogBase {
    Q_OBJECT
public:
    static constexpr int kTemplate = velta::res::file_preview::kId;
    static constexpr int kCaptionHeight = 34;
    static constexpr int kBorderWidth = 4;
    static constexpr int kButtonSize = 22;
    static constexpr int kButtonTop = 5;
    static constexpr int kMinimumSide = 200;
    static constexpr QSize kMinimumClient{353, 200};
    // These are tab indexes: OnInitDialog adds the tabs in the order of kTabNames, which must
    // match.
    enum Tab { kTabText = 0, kTabHex = 1, kTabImage = 2 };

    explicit CFilePreViewDlg(QWidget* parent = nullptr);
    ~CFilePreViewDlg() override;

    void SetFilePath(const std::string& path) { m_filePath = path; }
    void SetTitle(const std::string& title) { m_title = title; }
    int DoModal() { return DialogBase::DoModal(); }

    // One scroll request on the shared position (the platform's SB_ values).
    void OnVScroll(int request, int track = 0);
    void SelectTab(int tab);
    int SelectedTab() const { return m_tabs.currentIndex(); }

    CTextFilePreViewEdit& TextView() { return m_textView; }
    CHexFilePreViewEdit& HexView() { return m_hexView; }
    CImageWindow& ImageWindow() { return m_imageWindow; }
    CVscrollwnd& ScrollWindow() { return m_scrollWindow; }
    CTabCtrlSTEx& Tabs() { return m_tabs; }
    CButtonPlus& BestFitButton() { return m_bestFit; }
    CButtonPlus& ActualSizeButton() { return m_actualSize; }
    const velta::views::ScrollState& Position() const { return m_position; }
    // Stays 0 when the text view could not load the file.
    uint32_t TextLineCount() const { return m_textLines; }
    uint32_t HexLineCount() const { return m_hexLines; }
    int SyncedView() const { return m_syncedView; }
    // How many times a view's page was set (tests of the throttle).
    int Refreshes() const { return m_refreshes; }
    QRect ClientRect() const;
    int HitTest(QPoint windowPoint) const;
    bool IsZoomed() const { return m_zoomed; }
    void SysCommand(int command);

protected:
    bool OnInitDialog() override;
    bool OnCommand(int id) override;
    void OnEraseBackground(QPainter& painter) override;
    void resizeEvent(QResizeEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void leaveEvent(QEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    void LoadPreviewFile();
    void ShowActiveTab();
    void Resync(int toView);
    void ThrottledRefresh();
    void ForcedRefresh();
    void RefreshSelected();
    void RefreshView(CFilePreViewEdit& view);
    void Layout();
    void PaintCaption(QPainter& p);
    int CaptionButtonAt(QPoint windowPoint) const;
    void SetHot(int id);
    void MaximizeOrRestore();

    CTextFilePreViewEdit m_textView;
    CHexFilePreViewEdit m_hexView;
    CTabCtrlSTEx m_tabs;
    // Follows the scroll strip's place and enabled state but is kept hidden; m_scrollWindow is the
    // one shown.
    QScrollBar m_positionBar{Qt::Vertical};
    CButtonPlus m_bestFit;
    CButtonPlus m_actualSize;
    QLabel m_buttonBar;
    CVscrollwnd m_scrollWindow;
    CImageWindow m_imageWindow;
    std::string m_filePath;
    std::string m_title;
    uint32_t m_textLines = 0;
    uint32_t m_hexLines = 0;
    // Counted in lines of the view named by m_syncedView; its page is the number of lines visible
    // at the last refresh.
    velta::views::ScrollState m_position;
    velta::views::RefreshThrottle m_throttle;
    QTimer m_trailingRefresh;  // the page a skipped refresh would have shown, once the interval is over
    // Starts at the Image tab's index, which stands for no conversion, until LoadPreviewFile sets
    // it to Text; after that it is only Text or Hex.
    int m_syncedView = 2;
    int m_refreshes = 0;
    bool m_loading = false;

    QImage m_skin;
    QImage m_icon;
    // Keyed by command id; look up with find when the id may be -1.
    std::map<int, CDUIButton> m_captionButtons;
    QImage m_maxImage;
    QImage m_restoreImage;
    // Id of the button under the pointer, -1 for none; changed only through SetHot, which keeps
    // the button's look and the cursor in step.
    int m_hot = -1;
    bool m_zoomed = false;
    // The geometry before zooming, meaningful only while m_zoomed is set.
    QRect m_restoreGeometry;
    velta::ui::TitleBandDrag m_drag{kCaptionHeight};
    velta::ui::EdgeResize m_resize;
};
