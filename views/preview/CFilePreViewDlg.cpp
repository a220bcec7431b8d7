// The preview dialog: loading the three views, switching tabs with the position carried across by byte offset,
// the throttled refresh while scrolling, the layout, and the skinned caption with its buttons and borders.
#include "views/preview/CFilePreViewDlg.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QStyle>

#include "app/FrameGeometry.h"
#include "platform/ui/Paint.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/Resources.h"
#include "platform/ui/Text.h"
#include "platform/ui/UiClock.h"
#include "platform/ui/Window.h"

using namespace velta::ui;
using namespace velta::views;
namespace ids = velta::res::file_preview;

namespace {

// Shows one file as text, as hex and as a picture inside a window that draws its own frame.
// OnInitDialog builds the tabs, sizes the window and loads all three views; after that a tab
// change goes through ShowActiveTab and a scroll request through OnVScroll, and both end in
// RefreshView, which puts the page at m_position into the view. m_position counts lines of the
// view named by m_syncedView, so the two must change together. Mouse events are sorted by HitTest
// and CaptionButtonAt into resizing, dragging and caption commands, which OnCommand and SysCommand
// carry out.
constexpr int kSmallIcon = 128;
constexpr QPoint kIconAt{15, 13};
constexpr QPoint kTitleAt{45, 9};
constexpr int kTitlePixels = 16;
constexpr int kMinTabHeight = 20;
constexpr int kMinScrollWidth = 17;
constexpr int kContentInset = 2;
constexpr int kRegionCorner = 9;
// Windows' own system command codes, used here only as the arguments of SysCommand.
constexpr int SC_MINIMIZE = 0xF020;
constexpr int SC_MAXIMIZE = 0xF030;
constexpr int SC_CLOSE = 0xF060;
constexpr int SC_RESTORE = 0xF120;

// Turns a HitTest result into the edges a resize would pull. Caption, buttons, icon and client
// area give no edges, so mousePressEvent can pass any hit through here.
Qt::Edges EdgesOf(int hit) {
    using namespace frame;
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

CFilePreViewDlg::CFilePreViewDlg(QWidget* parent)
    : DialogBase(ids::kTemplate, parent), m_bestFit(431, 432, 430, 429), m_actualSize(435, 436, 434, 433) {
    BindControl(ids::kTextView, &m_textView);
    BindControl(ids::kHexView, &m_hexView);
    BindControl(ids::kTabs, &m_tabs);
    BindControl(ids::kPositionBar, &m_positionBar);
    BindControl(ids::kBestFit, &m_bestFit);
    BindControl(ids::kActualSize, &m_actualSize);
    BindControl(ids::kButtonBar, &m_buttonBar);
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint | Qt::WindowMinMaxButtonsHint);
    // Without tracking, moves arrive only while a button is held, and mouseMoveEvent could not
    // light the caption buttons on hover.
    setMouseTracking(true);
    setSizeGripEnabled(false);
    const char* images[] = {"min-button2.bmp", "max-button.bmp", "close-button.bmp"};
    const int buttons[] = {ids::kMinimize, ids::kMaximize, ids::kClose};
    for (int i = 0; i < 3; ++i) {
        // operator[] creates the entry, keyed by the same id that OnCommand later receives; the
        // map keeps its nodes in place, so the reference stays valid as more buttons are added.
        CDUIButton& b = m_captionButtons[buttons[i]];
        b.m_sprite = LoadSkinImage(images[i]);
        b.m_commandId = static_cast<unsigned>(buttons[i]);
        b.m_owner = this;
    }
    m_maxImage = m_captionButtons[ids::kMaximize].m_sprite;
    m_restoreImage = LoadSkinImage("restore-button.bmp");
    m_skin = LoadSkinImage("mainbg2.png");
    m_icon = LoadBitmapRes(kSmallIcon).toImage().scaled(16, 16, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    m_buttonBar.setAutoFillBackground(true);
    m_buttonBar.setStyleSheet(QStringLiteral("background: #FEFEFE;"));
    connect(&m_tabs, &QTabBar::currentChanged, this, [this] {
        // Adding the first tab and choosing the opening one both change the current index during
        // loading; LoadPreviewFile calls ShowActiveTab itself once everything is ready.
        if (!m_loading) ShowActiveTab();
    });
    m_trailingRefresh.setSingleShot(true);
    connect(&m_trailingRefresh, &QTimer::timeout, this, [this] { ForcedRefresh(); });
    // Queued, so a request is handled from the event loop after the scroll window's own handler
    // has returned, not in the middle of it.
    connect(&m_scrollWindow, &CVscrollwnd::scrollRequest, this, [this](int request, int track) { OnVScroll(request, track); },
            Qt::QueuedConnection);
}

CFilePreViewDlg::~CFilePreViewDlg() { DestroyWindow(); }

// The window without its frame: 34 pixels off the top and 4 off each other side. A 400 x 300
// window leaves 392 x 262 at (4, 34).
QRect CFilePreViewDlg::ClientRect() const {
    return rect().adjusted(kBorderWidth, kCaptionHeight, -kBorderWidth, -kBorderWidth);
}

bool CFilePreViewDlg::OnInitDialog() {
    DialogBase::OnInitDialog();
    // Raised before the first tab is added and lowered only after the load: it holds back the tab
    // signal and makes closeEvent refuse to close meanwhile.
    m_loading = true;
    m_tabs.setExpanding(false);
    for (const char* name : ids::kTabNames) m_tabs.addTab(QString::fromLatin1(name));
    m_bestFit.setEnabled(false);
    m_bestFit.setToolTip(QString::fromLatin1(ids::kBestFitTip));
    m_actualSize.setToolTip(QString::fromLatin1(ids::kActualSizeTip));
    m_imageWindow.Create(QRect(0, 0, 30, 100), this);
    m_scrollWindow.setParent(this);
    m_scrollWindow.show();
    m_positionBar.hide();
    // The smallest client of 353 x 200 plus the frame makes 361 x 238 for the whole window.
    setMinimumSize(kMinimumClient.width() + 2 * kBorderWidth, kMinimumClient.height() + kCaptionHeight + kBorderWidth);
    // The template gives the client; the caption and borders come around it.
    const QSize client = MapDialogSize(QSize(434, 305), Units());
    resize(client.width() + 2 * kBorderWidth, client.height() + kCaptionHeight + kBorderWidth);
    SetWindowText(m_title + ids::kTitleSuffix);
    setWindowIcon(QIcon(LoadBitmapRes(kSmallIcon)));
    // The views need their places before LoadPreviewFile shows the first page, since the page
    // length comes from the height of the viewport.
    Layout();
    LoadPreviewFile();
    m_loading = false;
    if (parentWidget() != nullptr) {
        const QRect over = parentWidget()->window()->geometry();
        move(over.center() - QPoint(width() / 2, height() / 2));
    }
    raise();
    update();
    return true;
}

// Gives the same path to all three views. A text or hex load that fails leaves its line count as
// it was and sets no scroll target, while the others still load. A picture opens on the Image tab,
// anything else on Text.
void CFilePreViewDlg::LoadPreviewFile() {
    m_textView.SetPath(m_filePath);
    if (m_textView.LoadFile()) {
        m_textLines = m_textView.LineCount();
        m_textView.SetScrollTarget(&m_scrollWindow);
    }
    m_hexView.SetPath(m_filePath);
    if (m_hexView.LoadFile()) {
        m_hexLines = m_hexView.LineCount();
        m_hexView.SetScrollTarget(&m_scrollWindow);
    }
    m_imageWindow.LoadImageFile(m_filePath);
    m_tabs.setCurrentIndex(m_imageWindow.HasPicture() ? kTabImage : kTabText);
    m_position.SetRange(0, static_cast<int>(m_textLines));
    m_position.SetPosition(0);
    // Has to be set before ShowActiveTab, which compares it with the chosen tab: the range above
    // already counts text lines, so opening on Text needs no conversion.
    m_syncedView = kTabText;
    ShowActiveTab();
    m_throttle.Reset();
}

void CFilePreViewDlg::SelectTab(int tab) { m_tabs.setCurrentIndex(tab); }

// Hides every view and control, then shows those of the current tab. The Image tab leaves
// m_syncedView alone, so going from Text to Image to Hex still converts the position from Text,
// and going back to Text instead keeps it as it was.
void CFilePreViewDlg::ShowActiveTab() {
    const int tab = m_tabs.currentIndex();
    for (QWidget* w : std::initializer_list<QWidget*>{&m_textView, &m_positionBar, &m_hexView, &m_imageWindow, &m_buttonBar,
                                                       &m_bestFit, &m_actualSize, &m_scrollWindow}) {
        w->hide();
    }
    if (tab == kTabText) {
        m_textView.show();
        m_scrollWindow.show();
        m_textView.setFocus();
        if (m_syncedView == kTabHex) Resync(kTabText);
    } else if (tab == kTabHex) {
        m_hexView.show();
        m_scrollWindow.show();
        m_hexView.setFocus();
        if (m_syncedView == kTabText) Resync(kTabHex);
    } else if (tab == kTabImage) {
        m_imageWindow.show();
        m_buttonBar.show();
        m_bestFit.show();
        m_actualSize.show();
        m_imageWindow.setFocus();
    }
    ThrottledRefresh();
}

void CFilePreViewDlg::Resync(int toView) {
    CFilePreViewEdit& from = m_syncedView == kTabHex ? static_cast<CFilePreViewEdit&>(m_hexView) : m_textView;
    CFilePreViewEdit& to = toView == kTabHex ? static_cast<CFilePreViewEdit&>(m_hexView) : m_textView;
    // Must be read before the range and position are replaced, while m_position still counts lines
    // of the old view.
    const uint32_t offset = from.LineToOffset(static_cast<uint32_t>(m_position.position));
    const uint32_t line = to.OffsetToLine(offset);
    m_position.SetRange(0, static_cast<int>(to.LineCount()));
    m_position.SetPosition(static_cast<int>(line));
    // Keeps the bar's present enabled state for now; the refresh that follows in ShowActiveTab
    // decides it anew from the new view's page.
    m_scrollWindow.Show(m_position, m_scrollWindow.Bar().isEnabled());
    m_syncedView = toView;
}

void CFilePreViewDlg::ThrottledRefresh() {
    const uint32_t now = GetTickCount();
    if (!m_throttle.Due(now)) {
        // Scrolling that stops inside the interval still ends on its own page.
        if (!m_trailingRefresh.isActive()) m_trailingRefresh.start(static_cast<int>(RefreshThrottle::kIntervalMs));
        return;
    }
    // The refresh below already shows the current position, so a waiting one has nothing left to
    // do.
    m_trailingRefresh.stop();
    m_throttle.Mark(now);
    RefreshSelected();
}

// Refreshes whatever the interval says, but still marks the time, so throttled calls that follow
// count from this one.
void CFilePreViewDlg::ForcedRefresh() {
    m_trailingRefresh.stop();
    m_throttle.Mark(GetTickCount());
    RefreshSelected();
}

void CFilePreViewDlg::RefreshSelected() {
    switch (m_tabs.currentIndex()) {
    case kTabText: RefreshView(m_textView); break;
    case kTabHex: RefreshView(m_hexView); break;
    case kTabImage: m_imageWindow.update(); break;
    default: break;
    }
}

void CFilePreViewDlg::RefreshView(CFilePreViewEdit& view) {
    // Measured again before each page, because the view may have been resized since the last one.
    view.RecalcVisibleLines();
    if (view.LineCount() != 0) {
        ++m_refreshes;
        view.ShowPage(static_cast<uint32_t>(m_position.position));
        if (&view == &m_textView) view.moveCursor(QTextCursor::Start);
    }
    // Taken after ShowPage, which may lower the visible count by one when the last line does not
    // fit whole.
    m_position.SetPage(static_cast<int>(view.VisibleLines()));
    // With 100 lines and 30 visible the bar is live; with 20 lines and 30 visible it is disabled.
    const bool scrolls = m_position.page < m_position.maximum - m_position.minimum;
    m_positionBar.setEnabled(scrolls);
    m_scrollWindow.Show(m_position, scrolls);
}

void CFilePreViewDlg::OnVScroll(int request, int track) {
    // When the whole file fits on one page there is nowhere to go, and the request is dropped.
    if (m_position.page >= m_position.maximum - m_position.minimum) return;
    m_position.SetPosition(m_position.Requested(request, track));
    m_scrollWindow.Show(m_position, true);
    // Reaching either end is shown at once instead of waiting for the interval. With a maximum of
    // 100 and a page of 30, position 70 already counts as the end.
    if (m_position.position + m_position.page >= m_position.maximum || m_position.position == m_position.minimum) {
        ForcedRefresh();
    }
    ThrottledRefresh();
}

// Takes both the dialog's buttons and the caption buttons, which mouseReleaseEvent sends here by
// id. Of the two picture buttons the chosen one is disabled and the other enabled, so the next
// click can only switch the mode.
bool CFilePreViewDlg::OnCommand(int id) {
    switch (id) {
    case ids::kBestFit:
        m_bestFit.setEnabled(false);
        m_actualSize.setEnabled(true);
        m_imageWindow.SetBestFit(true);
        m_imageWindow.update();
        m_imageWindow.setFocus();
        return true;
    case ids::kActualSize:
        m_bestFit.setEnabled(true);
        m_actualSize.setEnabled(false);
        m_imageWindow.SetBestFit(false);
        m_imageWindow.setFocus();
        return true;
    case ids::kMinimize: SysCommand(SC_MINIMIZE); return true;
    case ids::kMaximize: MaximizeOrRestore(); return true;
    case ids::kClose: SysCommand(SC_CLOSE); return true;
    default: return DialogBase::OnCommand(id);
    }
}

void CFilePreViewDlg::resizeEvent(QResizeEvent* e) {
    DialogBase::resizeEvent(e);
    if (width() < kMinimumSide || height() < kMinimumSide) {
        // The corrected size brings a resize event of its own, which does the rest of the work;
        // 150 x 300 becomes 200 x 300.
        resize(std::max(width(), kMinimumSide), std::max(height(), kMinimumSide));
        return;
    }
    if (!isMinimized()) SetRoundRegion(this, kRegionCorner, kRegionCorner);
    const int w = width();
    // The buttons keep their distance from the right edge. In a 400 pixel wide window they start
    // at 329, 351 and 373, each 22 wide and touching the next.
    m_captionButtons[ids::kMinimize].SetRect(QRect(w - 71, kButtonTop, kButtonSize, kButtonSize));
    m_captionButtons[ids::kMaximize].SetRect(QRect(w - 49, kButtonTop, kButtonSize, kButtonSize));
    m_captionButtons[ids::kClose].SetRect(QRect(w - 27, kButtonTop, kButtonSize, kButtonSize));
    if (IsCreated()) Layout();
    update();
}

// Places the tab strip on top and the content below it. Text and Hex share one rectangle beside
// the scroll strip; the picture takes the full width but leaves room for the button bar at the
// bottom.
void CFilePreViewDlg::Layout() {
    const QRect client = ClientRect();
    // tabRect is asked only once a tab exists; until then the minimum height stands.
    const int tabHeight = std::max(kMinTabHeight, (m_tabs.count() > 0 ? m_tabs.tabRect(0).height() : 0) + 2);
    const int scrollWidth = std::max(kMinScrollWidth, style()->pixelMetric(QStyle::PM_ScrollBarExtent));
    m_tabs.setGeometry(client.x(), client.y(), client.width(), tabHeight);
    const QRect content = client.adjusted(kContentInset, tabHeight + kContentInset, -kContentInset, -kContentInset);
    const int barHeight = m_actualSize.BitmapSize().height() + 2;
    // QRect::bottom() is the last row inside the rectangle, hence the + 1, as with right() for the
    // scroll strip below.
    m_buttonBar.setGeometry(content.x(), content.bottom() + 1 - barHeight, content.width(), barHeight);
    m_imageWindow.setGeometry(content.x(), content.y(), content.width(), content.height() - barHeight);
    const QSize fit = m_bestFit.BitmapSize();
    const QSize actual = m_actualSize.BitmapSize();
    // Centres the two buttons as one group. With a content width of 400 and buttons of 60 and 80
    // the first starts 130 from the left and the second 190.
    const int left = content.x() + (content.width() - fit.width() - actual.width()) / 2;
    const int top = m_buttonBar.y() + 2;
    m_bestFit.setGeometry(QRect(QPoint(left, top), fit));
    m_actualSize.setGeometry(QRect(QPoint(left + fit.width(), top), actual));
    const QRect views(content.x(), content.y(), content.width() - scrollWidth, content.height());
    m_textView.setGeometry(views);
    m_hexView.setGeometry(views);
    const QRect strip(views.right() + 1, content.y(), scrollWidth, content.height() - scrollWidth);
    m_scrollWindow.setGeometry(strip);
    m_positionBar.setGeometry(strip);
    // The bar lies under the two picture buttons and would cover them if it were above them in the
    // stacking order.
    m_buttonBar.lower();
    // New heights change how many lines fit, so the page has to be set again.
    ThrottledRefresh();
}

void CFilePreViewDlg::OnEraseBackground(QPainter& p) {
    p.fillRect(rect(), QColor(0xFE, 0xFE, 0xFE));
    const QRect client = ClientRect();
    p.setPen(QColor(0xA0, 0xA0, 0xA0));
    // drawRect's outline reaches one pixel past the given width and height, so the rectangle is
    // made smaller to stay inside the client.
    p.drawRect(client.adjusted(0, 0, -1, -1));
    PaintCaption(p);
}

void CFilePreViewDlg::PaintCaption(QPainter& p) {
    if (m_skin.isNull()) return;
    p.save();
    // Keeps the skin to the caption and borders, so the background already painted in the client
    // survives.
    p.setClipRegion(QRegion(rect()).subtracted(QRegion(ClientRect())));
    velta::ui::DrawSkinFrame(p, m_skin, size(), kCaptionHeight, kBorderWidth);
    if (!m_icon.isNull()) p.drawImage(kIconAt, m_icon);
    if (!windowTitle().isEmpty()) {
        QFont font(QStringLiteral("Arial"));
        font.setPixelSize(kTitlePixels);
        p.setFont(font);
        p.setPen(Qt::black);
        // Leaves 75 pixels at the right for the buttons: in a 400 pixel wide window the title ends
        // at 325 and the first button starts at 329.
        const QRect box(kTitleAt.x(), kTitleAt.y(), width() - kTitleAt.x() - 75, kCaptionHeight - kTitleAt.y());
        p.drawText(box, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, windowTitle());
    }
    for (auto& [id, b] : m_captionButtons) b.Draw(p);
    p.restore();
}

int CFilePreViewDlg::CaptionButtonAt(QPoint pt) const {
    for (const auto& [id, b] : m_captionButtons) {
        if (b.Rect().contains(pt)) return id;
    }
    return -1;
}

// The first match wins, so the order matters: buttons and icon, then corners before the sides they
// belong to, then the caption. At a width of 400 the point (397, 2) is the top right corner, not
// the top or right side.
int CFilePreViewDlg::HitTest(QPoint pt) const {
    using namespace frame;
    switch (CaptionButtonAt(pt)) {
    case ids::kMinimize: return HTMINBUTTON;
    case ids::kMaximize: return HTMAXBUTTON;
    case ids::kClose: return HTCLOSE;
    default: break;
    }
    if (QRect(kIconAt, m_icon.size()).contains(pt)) return HTSYSMENU;
    if (!rect().contains(pt)) return HTNOWHERE;
    // A zoomed window has no resize borders; its topmost rows count as caption instead.
    if (!m_zoomed) {
        const bool left = pt.x() < kBorderWidth, right = pt.x() >= width() - kBorderWidth;
        const bool top = pt.y() < kBorderWidth, bottom = pt.y() >= height() - kBorderWidth;
        if (top && left) return HTTOPLEFT;
        if (top && right) return HTTOPRIGHT;
        if (bottom && left) return HTBOTTOMLEFT;
        if (bottom && right) return HTBOTTOMRIGHT;
        if (left) return HTLEFT;
        if (right) return HTRIGHT;
        if (top) return HTTOP;
        if (bottom) return HTBOTTOM;
    }
    if (pt.y() < kCaptionHeight) return HTCAPTION;
    return HTCLIENT;
}

// Moves the hover look to one button, or to none for -1. The old button loses its pressed look
// too, so sliding off a held button lets it up.
void CFilePreViewDlg::SetHot(int id) {
    if (id == m_hot) return;
    // find is used because operator[] would add a button for -1.
    if (auto it = m_captionButtons.find(m_hot); it != m_captionButtons.end()) {
        it->second.m_hover = 0;
        it->second.m_pressed = 0;
    }
    m_hot = -1;
    if (auto it = m_captionButtons.find(id); it != m_captionButtons.end()) {
        it->second.m_hover = 1;
        m_hot = id;
    }
    if (m_hot != -1) setCursor(Qt::PointingHandCursor);
    else unsetCursor();
    update(QRect(0, 0, width(), kCaptionHeight));
}

void CFilePreViewDlg::mousePressEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton) return;
    const QPoint pt = e->position().toPoint();
    const int id = CaptionButtonAt(pt);
    if (id != -1) {
        // A press only changes the look; the command runs in mouseReleaseEvent.
        m_captionButtons[id].m_pressed = 1;
        update(m_captionButtons[id].Rect());
        return;
    }
    const int hit = HitTest(pt);
    // Resizing gets the first chance at the press, and only a caption hit in an unzoomed window
    // goes on to start a drag.
    if (m_resize.Press(this, EdgesOf(hit), e)) return;
    if (hit == frame::HTCAPTION && !m_zoomed) m_drag.Press(this, e);
}

void CFilePreViewDlg::mouseMoveEvent(QMouseEvent* e) {
    // A resize or drag under way takes the move, and the hover state is left alone until it ends.
    if (m_resize.Move(this, e)) return;
    if (m_drag.Move(this, e)) return;
    SetHot(CaptionButtonAt(e->position().toPoint()));
}

void CFilePreViewDlg::mouseReleaseEvent(QMouseEvent* e) {
    m_resize.Release();
    m_drag.Release(e);
    if (e->button() != Qt::LeftButton) return;
    const int id = CaptionButtonAt(e->position().toPoint());
    for (auto& [bid, b] : m_captionButtons) b.m_pressed = 0;
    update(QRect(0, 0, width(), kCaptionHeight));
    // Comes last, after the pressed looks are cleared, since the command may end the dialog.
    if (id != -1) OnCommand(id);
}

void CFilePreViewDlg::mouseDoubleClickEvent(QMouseEvent* e) {
    const QPoint pt = e->position().toPoint();
    // The whole top 34 rows count, the icon included; only the buttons are left out.
    if (e->button() == Qt::LeftButton && CaptionButtonAt(pt) == -1 && pt.y() < kCaptionHeight) MaximizeOrRestore();
}

void CFilePreViewDlg::leaveEvent(QEvent* e) {
    // No further moves arrive once the pointer has left, so the last lit button would otherwise
    // stay lit.
    SetHot(-1);
    DialogBase::leaveEvent(e);
}

void CFilePreViewDlg::closeEvent(QCloseEvent* e) {
    // The text index is built inside the start; the window cannot go before it is done.
    if (m_loading) {
        e->ignore();
        return;
    }
    DialogBase::closeEvent(e);
}

void CFilePreViewDlg::MaximizeOrRestore() {
    SysCommand(m_zoomed ? SC_RESTORE : SC_MAXIMIZE);
    // Chosen from m_zoomed after the command has run, so the picture still matches when no screen
    // was found and the window stayed as it was.
    m_captionButtons[ids::kMaximize].m_sprite = m_zoomed ? m_restoreImage : m_maxImage;
    update();
}

// Maximizing is done by hand: the window is given the screen's available area and m_zoomed alone
// records it, so Qt's own maximized state is not involved. A minimize command on a minimized
// window brings it back.
void CFilePreViewDlg::SysCommand(int command) {
    switch (command) {
    case SC_MINIMIZE:
        if (isMinimized()) showNormal();
        else showMinimized();
        break;
    case SC_MAXIMIZE: {
        // A second maximize would store the zoomed rectangle as the one to restore.
        if (m_zoomed) break;
        QScreen* s = screen() != nullptr ? screen() : QGuiApplication::primaryScreen();
        if (s == nullptr) break;
        m_restoreGeometry = geometry();
        const QRect work = s->availableGeometry();
        m_zoomed = true;
        setGeometry(work.x(), work.y(), work.width() - 1, work.height());
        break;
    }
    case SC_RESTORE:
        if (m_zoomed) {
            m_zoomed = false;
            setGeometry(m_restoreGeometry);
        }
        break;
    case SC_CLOSE: EndDialog(IDCANCEL); break;
    default: break;
    }
}
