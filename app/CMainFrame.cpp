// The skinned main frame: non-client painting from "mainbg.png", caption buttons, moving, sizing and closing.
#include "CMainFrame.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QStyleHints>
#include <cstdio>

#include "app/FrameGeometry.h"
#include "app/NewVersionCheck.h"
#include "app/ProductInfo.h"
#include "app/UiHelpers.h"
#include "app/dialogs/CAboutProfessionalDlg.h"
#include "platform/DebugSink.h"
#include "platform/ui/Paint.h"
#include "platform/ui/UiClock.h"
#include "platform/ui/Resources.h"
#include "platform/ui/Text.h"
#include "platform/ui/Window.h"
#include "views/types/FileTypeMap.h"

using namespace velta::ui;
using namespace frame;

namespace {

// Draws the border, caption and buttons of a frameless window and handles the mouse on them. A
// mouse position is matched to a caption button or a hit code, which then leads to a press, a
// move, a resize, a menu or a system command. Caption menu choices are posted back to the frame
// and pass through event, OnMessage and OnCmdMsg, where the child view is asked first. LoadFrame
// must follow the constructor because it creates that view; m_view is null until then. The
// maximised state is the frame's own m_zoomed flag, with m_restoreGeometry as the way back.
constexpr int kExitQuestion = 242;
constexpr int kHelpText = 212;
constexpr int kAboutText = 213;
constexpr int kUpgradeText = 339;
constexpr int kSmallIcon = 128;
constexpr int kTitleWidth = 266;
constexpr int kTitleTop = 8;
constexpr int kMenuOffsetRight = 91;
constexpr int kMenuOffsetTop = 30;
// These index m_buttonImages, so their order must match the file names loaded in the constructor.
enum ButtonImage { kImgMin = 0, kImgMax = 1, kImgClose = 2, kImgRestore = 3, kImgMenu = 4 };

// A corner gives two edges; a hit code that is no border gives an empty set.
Qt::Edges EdgesOf(int hit) {
    switch (hit) {
    case HTLEFT: return Qt::LeftEdge;
    case HTRIGHT: return Qt::RightEdge;
    case HTTOP: return Qt::TopEdge;
    case HTBOTTOM: return Qt::BottomEdge;
    case HTTOPLEFT: return Qt::TopEdge | Qt::LeftEdge;
    case HTTOPRIGHT: return Qt::TopEdge | Qt::RightEdge;
    case HTBOTTOMLEFT: return Qt::BottomEdge | Qt::LeftEdge;
    case HTBOTTOMRIGHT: return Qt::BottomEdge | Qt::RightEdge;
    default: return {};
    }
}

}  // namespace

CMainFrame::CMainFrame() : m_drag(kCaptionHeight) {
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    // The application object holds the frame in a unique_ptr, so Qt must not delete it on close as
    // well.
    setAttribute(Qt::WA_DeleteOnClose, false);
    // Without tracking, Qt sends move events only while a button is held, and neither hover
    // pictures nor border cursors would follow the mouse.
    setMouseTracking(true);
    for (const char* name : {"min-button.bmp", "max-button.bmp", "close-button.bmp", "restore-button.bmp", "menu-button.bmp"}) {
        m_buttonImages.push_back(LoadSkinImage(name));
    }
    m_skin = LoadSkinImage("mainbg.png");
    m_title = LoadSkinImage("titlebk.png");
    m_icon = LoadBitmapRes(kSmallIcon).toImage();
    if (!m_icon.isNull()) setWindowIcon(QPixmap::fromImage(m_icon));
    const std::pair<int, int> images[] = {{kMenuButton, kImgMenu}, {kCloseButton, kImgClose}, {kMaxButton, kImgMax}, {kMinButton, kImgMin}};
    for (const auto& [id, image] : images) {
        CDUIButton& b = m_buttons[id];
        b.m_sprite = m_buttonImages[static_cast<size_t>(image)];
        b.m_frameCount = 4;
        b.m_commandId = static_cast<unsigned>(id);
        b.m_owner = this;
        // All four buttons start on the same 88 by 22 rectangle (QRect's corner points are
        // inclusive); resizeEvent gives each its own place.
        b.SetRect(QRect(QPoint(width() - 96, 7), QPoint(width() - 9, 28)));
    }
    m_captionMenu.AppendItem(kCmdHelp, LoadStr(kHelpText));
    m_captionMenu.AppendItem(kCmdUpgrade, LoadStr(kUpgradeText));
    m_captionMenu.AppendItem(kCmdAbout, LoadStr(kAboutText));
    connect(&m_captionMenu, &QMenu::triggered, this, [this](QAction* a) { PostMsg(this, kWmCommand, static_cast<uintptr_t>(CXPMenu::CommandOf(a))); });
    m_exitBox.m_icon = MB_WARNING_ICON;
    m_exitBox.m_buttons = MB_BUTTON_YES | MB_BUTTON_NO;
    m_exitBox.m_text = LoadStr(kExitQuestion);
}

CMainFrame::~CMainFrame() = default;

bool CMainFrame::LoadFrame() {
    // The view has to exist before the resize below, so that resizeEvent can lay it out inside the
    // borders.
    m_view = new CChildView(this);
    m_view->installEventFilter(this);
    setFocusProxy(m_view);
    const QSize size = WindowSizeForClient(kClientSize);
    // The starting size is also the smallest one: the user can enlarge the window but not shrink
    // the client area below kClientSize.
    setMinimumSize(size);
    resize(size);
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        move(area.center() - QPoint(size.width() / 2, size.height() / 2));
    }
    SetRoundRegion(this, 9, 9);
    // Once a process: the search dialog's type names read this map from here on.
    if (GetFileTypeMap().empty()) {
        const uint32_t start = GetTickCount();
        LoadRegisteredFileTypes(GetFileTypeMap());
        char line[96];
        std::snprintf(line, sizeof line, "Enum register file used time :%f Second", TicksSince(start) / 1000.0);
        velta::DebugOutput(line);
    }
    CheckNewVersionAuto();
    setWindowTitle(Qs(kProductName));
    return true;
}

int CMainFrame::ButtonImage(int id) const {
    switch (id) {
    case kMinButton: return kImgMin;
    case kMaxButton: return m_maxImage;
    case kCloseButton: return kImgClose;
    case kMenuButton: return kImgMenu;
    default: return -1;
    }
}

int CMainFrame::HitTest(QPoint p) const { return frame::HitTest(p, size(), m_icon.size(), m_zoomed); }

void CMainFrame::SysCommand(int command) {
    update();
    switch (command) {
    case SC_MINIMIZE: showMinimized(); break;
    case SC_MAXIMIZE: {
        // A second maximise stops here, or the maximised geometry would overwrite
        // m_restoreGeometry and the normal size would be lost.
        if (m_zoomed) break;
        QScreen* s = screen() != nullptr ? screen() : QGuiApplication::primaryScreen();
        if (s == nullptr) break;
        m_restoreGeometry = geometry();
        const QRect work = s->availableGeometry();
        m_zoomed = true;
        // The last column of the work area stays uncovered.
        setGeometry(work.x(), work.y(), work.width() - 1, work.height());
        break;
    }
    case SC_RESTORE:
        if (isMinimized()) showNormal();
        if (m_zoomed) {
            m_zoomed = false;
            setGeometry(m_restoreGeometry);
        }
        break;
    // This only asks for the close: closeEvent puts the exit question and may refuse.
    case SC_CLOSE: close(); break;
    default: break;
    }
}

// m_zoomed is read before SysCommand flips it. The button shows the action that comes next:
// maximising from normal size takes m_maxImage from 1 to 3, the restore picture.
void CMainFrame::MaximizeOrRestore() {
    if (m_zoomed) {
        SysCommand(SC_RESTORE);
        m_maxImage = kImgMax;
    } else {
        SysCommand(SC_MAXIMIZE);
        m_maxImage = kImgRestore;
    }
    m_buttons[kMaxButton].m_sprite = m_buttonImages[static_cast<size_t>(m_maxImage)];
    update();
}

bool CMainFrame::OnCmdMsg(int id) {
    // The view returns false for ids it does not know, and for its own ids on the wrong wizard
    // page; those go on to the switch.
    if (m_view != nullptr && m_view->OnCommand(id)) return true;
    switch (id) {
    case kCmdHelp:
        if (m_view != nullptr) m_view->OnHelp();
        return true;
    case kCmdAbout: ShowAboutBox(); return true;
    case kCmdUpgrade: CheckNewVersionManual(); return true;
    default: return false;
    }
}

void CMainFrame::ShowAboutBox() {
    CAboutProfessionalDlg about;
    about.DoModal();
}

intptr_t CMainFrame::OnMessage(unsigned msg, uintptr_t wParam, intptr_t) {
    if (msg == WM_SHOW_HELP_TOPIC) {
        ShowHelpTopic(static_cast<int>(wParam));
        return 0;
    }
    if (msg == kWmCommand) return OnCmdMsg(static_cast<int>(wParam)) ? 1 : 0;
    return 0;
}

bool CMainFrame::event(QEvent* e) {
    // Posted messages are taken out here and reach OnMessage; other events must go on to QWidget,
    // or painting and mouse handling would stop.
    if (DispatchMsg(e, *this)) return true;
    return QWidget::event(e);
}

void CMainFrame::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    for (auto& [id, b] : m_buttons) b.SetRect(CaptionButtonRect(id, width()));
    if (m_view != nullptr) m_view->setGeometry(ClientRect(size()));
}

void CMainFrame::paintEvent(QPaintEvent*) {
    QPainter p(this);
    PaintClientBackground(p);
    PaintNonClient(p);
}

// Paints in client coordinates. With a height of 650, row 73 is the upper line, grey fills rows 74
// to 589, and the lower line then covers row 589, so it has to be drawn after the grey. Rows 0 to
// 72 and 590 to 649 stay near white.
void CMainFrame::PaintClientBackground(QPainter& p) {
    const QRect client = ClientRect(size());
    p.save();
    p.translate(client.topLeft());
    p.setClipRect(QRect(QPoint(0, 0), client.size()));
    const int w = client.width(), h = client.height();
    p.fillRect(0, 0, w, h, QColor(254, 254, 254));
    const QColor line(131, 131, 135);
    p.fillRect(1, 73, w - 2, 1, line);
    p.fillRect(0, 74, w, h - 134, QColor(196, 199, 204));
    p.fillRect(0, h - 61, w, 1, line);
    p.restore();
}

void CMainFrame::PaintNonClient(QPainter& p) {
    if (m_skin.isNull()) return;
    p.save();
    // The client area is cut out of the clip, so the skin cannot paint over the background drawn
    // just before.
    p.setClipRegion(QRegion(rect()).subtracted(QRegion(ClientRect(size()))));
    velta::ui::DrawSkinFrame(p, m_skin, size(), kCaptionHeight, kBorderWidth);
    if (!m_icon.isNull()) p.drawImage(IconRect(m_icon.size()).topLeft(), m_icon);
    if (!m_title.isNull()) {
        p.drawImage((width() - kTitleWidth) / 2, kTitleTop, m_title);
        // at() throws for an unknown id, so each id in kButtonOrder must have been added by the
        // constructor.
        for (int id : kButtonOrder) m_buttons.at(id).Draw(p);
    }
    p.restore();
}

// Keeps at most one button hovered; -1 means none. Leaving a button also drops its press, so
// coming back with the mouse still down does not revive it. A disabled button is not recorded as
// hovered.
void CMainFrame::SetHovered(int id) {
    if (id == m_hovered) return;
    if (auto it = m_buttons.find(m_hovered); it != m_buttons.end() && !it->second.m_disabled) {
        it->second.m_hover = 0;
        it->second.m_pressed = 0;
        update(it->second.Rect());
    }
    m_hovered = -1;
    if (auto it = m_buttons.find(id); it != m_buttons.end() && !it->second.m_disabled) {
        it->second.m_hover = 1;
        m_hovered = id;
        update(it->second.Rect());
    }
}

void CMainFrame::UpdateCursor(int hit) {
    // A hovered button outranks the border beneath it, so SetHovered has to run before this
    // method.
    if (m_hovered != -1) {
        setCursor(Qt::PointingHandCursor);
        return;
    }
    switch (hit) {
    case HTLEFT:
    case HTRIGHT: setCursor(Qt::SizeHorCursor); break;
    case HTTOP:
    case HTBOTTOM: setCursor(Qt::SizeVerCursor); break;
    case HTTOPLEFT:
    case HTBOTTOMRIGHT: setCursor(Qt::SizeFDiagCursor); break;
    case HTTOPRIGHT:
    case HTBOTTOMLEFT: setCursor(Qt::SizeBDiagCursor); break;
    default: unsetCursor(); break;
    }
}

void CMainFrame::mousePressEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(e);
        return;
    }
    const QPoint pt = e->position().toPoint();
    const int id = CaptionButtonAt(pt, width());
    if (id != -1) {
        CDUIButton& b = m_buttons[id];
        if (!b.m_disabled) b.m_pressed = 1;
        update(b.Rect());
        // The menu opens on the press, while the other buttons act on release.
        if (id == kMenuButton) OpenCaptionMenu();
        return;
    }
    const int hit = HitTest(pt);
    if (hit == HTSYSMENU) {
        TrackSystemMenu(e->globalPosition().toPoint());
        return;
    }
    if (hit == HTCAPTION) {
        // Qt's event object does not outlive this handler, so a copy is kept. The move waits for
        // real travel, which lets a plain click or a double click on the caption pass without
        // dragging.
        m_pendingMove.reset(static_cast<QMouseEvent*>(e->clone()));
        return;
    }
    if (m_resize.Press(this, EdgesOf(hit), e)) return;
    QWidget::mousePressEvent(e);
}

void CMainFrame::mouseMoveEvent(QMouseEvent* e) {
    const QPoint pt = e->position().toPoint();
    if (m_resize.Move(this, e)) return;
    // The distance is horizontal plus vertical travel: from (100, 10) to (106, 14) counts as 10,
    // enough when the platform's drag distance is 10.
    if (m_pendingMove && (e->buttons() & Qt::LeftButton) &&
        (pt - m_pendingMove->position().toPoint()).manhattanLength() >= QGuiApplication::styleHints()->startDragDistance()) {
        // Taking the press out of the member makes this step run once per press. When maximised,
        // the press is simply dropped and the window stays put.
        std::unique_ptr<QMouseEvent> press = std::move(m_pendingMove);
        if (!m_zoomed) m_drag.Press(this, press.get());
    }
    if (m_drag.Move(this, e)) return;
    SetHovered(CaptionButtonAt(pt, width()));
    UpdateCursor(HitTest(pt));
    QWidget::mouseMoveEvent(e);
}

void CMainFrame::mouseReleaseEvent(QMouseEvent* e) {
    // This runs for whichever button was released, before any early return, so no waiting move
    // outlives the release.
    m_pendingMove.reset();
    m_resize.Release();
    if (m_drag.Release(e)) return;
    if (e->button() != Qt::LeftButton) {
        QWidget::mouseReleaseEvent(e);
        return;
    }
    const int id = CaptionButtonAt(e->position().toPoint(), width());
    switch (id) {
    case kMinButton:
        m_buttons[id].m_pressed = 0;
        SysCommand(SC_MINIMIZE);
        break;
    case kMaxButton:
        m_buttons[id].m_pressed = 0;
        MaximizeOrRestore();
        break;
    case kCloseButton:
        // The press is cleared and a repaint requested first, because SysCommand stays in the exit
        // question until it is answered.
        m_buttons[id].m_pressed = 0;
        update();
        SysCommand(SC_CLOSE);
        break;
    case kMenuButton:
        // Click clears m_pressed itself and needs it still set, so it is not reset here as in the
        // other cases.
        m_buttons[id].Click();
        update();
        break;
    default: QWidget::mouseReleaseEvent(e); break;
    }
}

void CMainFrame::mouseDoubleClickEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton) return;
    const QPoint pt = e->position().toPoint();
    const int id = CaptionButtonAt(pt, width());
    if (id != -1) {
        CDUIButton& b = m_buttons[id];
        // Qt sends the second press of a quick pair as a double click, without a press event of
        // its own; the release that follows then acts as usual.
        if (!b.m_disabled) b.m_pressed = 1;
        update(b.Rect());
        return;
    }
    if (pt.y() >= 0 && pt.y() < kCaptionHeight) MaximizeOrRestore();
    else update();
}

bool CMainFrame::eventFilter(QObject* watched, QEvent* e) {
    // From a caption button straight into the client area the frame sees no leave: the view's enter ends the hover.
    if (watched == m_view && e->type() == QEvent::Enter) {
        SetHovered(-1);
        unsetCursor();
    }
    // The base filter returns false, so the view still receives its event.
    return QWidget::eventFilter(watched, e);
}

void CMainFrame::leaveEvent(QEvent* e) {
    SetHovered(-1);
    unsetCursor();
    QWidget::leaveEvent(e);
}

void CMainFrame::OpenCaptionMenu() {
    const QRect g = frameGeometry();
    // QRect's right() is the last column inside, hence the + 1. A frame at x 100 with width 961
    // has right() 1060, so the menu opens at x 970. popup() returns at once; the choice arrives
    // through the triggered connection.
    m_captionMenu.popup(QPoint(g.right() + 1 - kMenuOffsetRight, g.top() + kMenuOffsetTop));
}

void CMainFrame::TrackSystemMenu(const QPoint& globalPoint) {
    QMenu menu(this);
    // The system command values serve as string ids for the labels too.
    QAction* restore = menu.addAction(Qs(LoadStr(SC_RESTORE)));
    QAction* minimize = menu.addAction(Qs(LoadStr(SC_MINIMIZE)));
    QAction* maximize = menu.addAction(Qs(LoadStr(SC_MAXIMIZE)));
    menu.addSeparator();
    QAction* close = menu.addAction(Qs(LoadStr(SC_CLOSE)));
    restore->setEnabled(m_zoomed);
    maximize->setEnabled(!m_zoomed);
    // exec() waits for the choice and returns null when the menu is dismissed, which matches none
    // of the actions below.
    QAction* chosen = menu.exec(globalPoint);
    // These reach SysCommand as the window system's own menu would, past MaximizeOrRestore: the maximise button
    // keeps its picture.
    if (chosen == restore) SysCommand(SC_RESTORE);
    else if (chosen == maximize) SysCommand(SC_MAXIMIZE);
    else if (chosen == minimize) SysCommand(SC_MINIMIZE);
    else if (chosen == close) SysCommand(SC_CLOSE);
}

bool CMainFrame::AskExit() {
    // The box is a member used again for each question: title and offsets are reset here, while
    // icon, buttons and text stay as the constructor set them.
    m_exitBox.m_title.clear();
    m_exitBox.m_pictureOffset = m_exitBox.m_textOffset = m_exitBox.m_titleOffset = 0;
    return m_exitBox.DoModal() == IDOK;
}

void CMainFrame::closeEvent(QCloseEvent* e) {
    update();
    // Accepting hides the window but leaves the object alive for the application to destroy;
    // ignoring keeps it open.
    if (AskExit()) e->accept();
    else e->ignore();
}
