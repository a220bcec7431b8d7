// The program's one top-level window: caption, borders and caption buttons drawn from skins, the child view inside.
#pragma once

#include <QImage>
#include <QWidget>
#include <map>
#include <memory>
#include <vector>

#include "app/CChildView.h"
#include "app/CDUIButton.h"
#include "app/controls/CXPMenu.h"
#include "app/dialogs/CMessageBoxDlg.h"
#include "platform/ui/EdgeResize.h"
#include "platform/ui/Messages.h"
#include "platform/ui/TitleBandDrag.h"

class QMouseEvent;

class CMainFrame : public QWidget, public velta::ui::IMessageHandler {
    Q_OBJECT
public:
    static constexpr int kCmdHelp = 1043;
    static constexpr int kCmdAbout = 1044;
    static constexpr int kCmdUpgrade = 1067;
    // System commands, with the platform's values.
    static constexpr int SC_MINIMIZE = 0xF020;
    static constexpr int SC_MAXIMIZE = 0xF030;
    static constexpr int SC_CLOSE = 0xF060;
    static constexpr int SC_RESTORE = 0xF120;

    CMainFrame();
    ~CMainFrame() override;

    // Creation: the child view, the size for a 953 x 650 client centred on the screen, the title.
    bool LoadFrame();

    CChildView& View() { return *m_view; }
    CXPMenu& CaptionMenu() { return m_captionMenu; }
    const CDUIButton& Button(int id) const { return m_buttons.at(id); }
    // Which of the five button images a caption button shows (1009: 1 restored, 3 maximised).
    int ButtonImage(int id) const;
    bool IsZoomed() const { return m_zoomed; }
    int HitTest(QPoint windowPoint) const;

    void SysCommand(int command);
    // Commands go to the child view first, then to the frame; true when one handled it.
    bool OnCmdMsg(int id);
    intptr_t OnMessage(unsigned msg, uintptr_t wParam, intptr_t lParam) override;

protected:
    bool event(QEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void leaveEvent(QEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    void PaintNonClient(QPainter& p);
    void PaintClientBackground(QPainter& p);
    void MaximizeOrRestore();
    void SetHovered(int id);
    void OpenCaptionMenu();
    void TrackSystemMenu(const QPoint& globalPoint);
    bool AskExit();
    void ShowAboutBox();
    void UpdateCursor(int hit);

    CChildView* m_view = nullptr;
    std::map<int, CDUIButton> m_buttons;  // ordered by id: 1008, 1009, 1010, 1042
    std::vector<QImage> m_buttonImages;   // min, max, close, restore, menu
    int m_maxImage = 1;
    QImage m_skin;
    QImage m_title;
    QImage m_icon;
    int m_hovered = -1;
    bool m_zoomed = false;
    QRect m_restoreGeometry;
    CXPMenu m_captionMenu;
    CMessageBoxDlg m_exitBox;
    velta::ui::TitleBandDrag m_drag;
    std::unique_ptr<QMouseEvent> m_pendingMove;  // a caption press becomes a move once the mouse travels
    velta::ui::EdgeResize m_resize;
};
