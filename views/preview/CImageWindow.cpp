// Picture decoding through Qt's image readers (no orientation applied, as the system's decoder does not), and the
// two ways of painting it.
#include "views/preview/CImageWindow.h"

#include <QImageReader>
#include <QPainter>

#include "platform/Log.h"
#include "platform/ui/Resources.h"
#include "platform/ui/Text.h"

using namespace velta::views;

namespace {

// Decodes a picture file into one 32-bit image and paints it fitted to the window or at its own
// size with scrolling. LoadImageFile goes through Decode, resets both scroll states and lets
// ApplySize hand the new range and page to the base class. The base reports scrolling through
// OnVertScrollPos and OnHorzScrollPos, whose stored offsets paintEvent uses as the origin within
// the picture. Best fit and the state without a picture both drop the bars by setting the content
// size to -1.
constexpr int kStrNotSupported = 181;
const QColor kFrame(0x80, 0x80, 0x80);

// The image readers report damaged data (a cut JPEG, say) as warnings and still hand back a picture, part of it
// grey; such a file counts as one that does not decode.
thread_local bool t_decoding = false;
// Per thread, because the message handler serves the whole process and runs on whichever thread
// logs: a warning counts only on the thread that is decoding.
thread_local bool t_damaged = false;
QtMessageHandler g_previous = nullptr;

void NoteDecoderWarning(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (t_decoding && type == QtWarningMsg && context.category != nullptr &&
        QByteArray(context.category).startsWith("qt.gui.imageio")) {
        t_damaged = true;
        return;
    }
    if (g_previous != nullptr) g_previous(type, context, text);
}

QImage Decode(const std::string& path, QString& error) {
    // The static runs the installation once. A second one would return NoteDecoderWarning itself
    // as the previous handler, and passing a message on would then never end.
    static const bool installed = [] {
        g_previous = qInstallMessageHandler(NoteDecoderWarning);
        return true;
    }();
    (void)installed;
    QImageReader::setAllocationLimit(CImageWindow::kAllocationLimitMb);
    QImageReader reader(QString::fromStdString(path));
    reader.setAutoTransform(false);
    t_decoding = true;
    t_damaged = false;
    QImage decoded = reader.read();
    t_decoding = false;
    if (decoded.isNull()) error = reader.errorString();
    else if (t_damaged) error = QStringLiteral("damaged picture data");
    // A damaged file gives a null image even when the reader produced one, so callers need to test
    // only for null.
    return t_damaged ? QImage() : decoded;
}

}  // namespace

CImageWindow::CImageWindow(QWidget* parent) : CScrollWnd(parent), m_message(velta::ui::LoadStr(kStrNotSupported)) {
    // Qt does not clear the background with this attribute, so paintEvent has to fill the area
    // itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::StrongFocus);
}

bool CImageWindow::LoadImageFile(const std::string& path) {
    m_picture = QImage();
    QString error;
    const QImage decoded = Decode(path, error);
    if (!decoded.isNull() && decoded.width() > 0 && decoded.height() > 0) {
        m_picture = decoded.convertToFormat(QImage::Format_ARGB32);
    } else if (!error.isEmpty()) {
        LogInfo("Preview picture not shown: %s", error.toUtf8().constData());
    }
    // A new picture starts at its top left corner, whatever the last one was scrolled to.
    m_horizontalOffset = m_verticalOffset = 0;
    m_horz = {};
    m_vert = {};
    if (HasPicture()) {
        ApplySize();
    } else {
        // -1 is below any window size, so UpdateScrollBars hides both bars; 0 would keep them
        // shown.
        m_contentWidth = m_contentHeight = -1;
        UpdateScrollBars();
    }
    update();
    return HasPicture();
}

void CImageWindow::ApplySize() {
    const QRect client = rect();
    m_contentWidth = m_picture.width();
    m_contentHeight = m_picture.height();
    m_horz.SetRange(0, m_picture.width());
    m_vert.SetRange(0, m_picture.height());
    m_horz.SetPage(client.width());
    m_vert.SetPage(client.height());
    // Growing the window must not leave a gap after the picture's end. With a picture 1000 wide at
    // position 600, a window widened to 500 gives 1000 < 1100, so the position goes back to 500.
    if (m_horz.position > 0 && m_picture.width() < client.width() + m_horz.position) {
        m_horz.SetPosition(m_picture.width() - client.width());
    }
    if (m_vert.position > 0 && m_picture.height() < client.height() + m_vert.position) {
        m_vert.SetPosition(m_picture.height() - client.height());
    }
    m_horizontalOffset = m_horz.position;
    m_verticalOffset = m_vert.position;
    // Set only after the ranges and pages, which SetBestFit(false) relies on: it brings the bars
    // back without working them out again.
    if (m_bestFit) m_contentWidth = m_contentHeight = -1;
    SyncBars();
    UpdateScrollBars();
}

void CImageWindow::SetBestFit(bool on) {
    m_bestFit = on;
    if (on) {
        m_contentWidth = m_contentHeight = -1;
        ShowBars(false, false);
    } else if (HasPicture()) {
        m_contentWidth = m_picture.width();
        m_contentHeight = m_picture.height();
        ShowBars(m_picture.width() > width(), m_picture.height() > height());
    }
    update();
}

void CImageWindow::OnVertScrollPos(int position) {
    m_verticalOffset = position;
    update();
}

void CImageWindow::OnHorzScrollPos(int position) {
    m_horizontalOffset = position;
    update();
}

void CImageWindow::resizeEvent(QResizeEvent* e) {
    CScrollWnd::resizeEvent(e);
    if (HasPicture()) ApplySize();
}

void CImageWindow::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QRect client = ClientRect();
    p.fillRect(client, Qt::white);
    if (!HasPicture()) {
        p.setPen(Qt::black);
        p.drawText(client, Qt::AlignCenter | Qt::TextSingleLine, velta::ui::Qs(m_message));
    } else {
        const int w = m_picture.width(), h = m_picture.height();
        const int cw = client.width(), ch = client.height();
        // Best fit only shrinks. A 200x100 picture in a 400x300 area is painted unscaled with zero
        // offsets, while an 800x300 one goes through BestFitRect.
        if (!m_bestFit || (w <= cw && h <= ch)) {
            const ActualSizePlacement a =
                m_bestFit ? ActualSizeRect(w, h, cw, ch, 0, 0) : ActualSizeRect(w, h, cw, ch, m_horizontalOffset, m_verticalOffset);
            const PixelRect& d = a.destination;
            p.drawImage(QPoint(d.x, d.y), m_picture, QRect(a.sourceX, a.sourceY, d.width, d.height));
        } else {
            const PixelRect d = BestFitRect(w, h, cw, ch);
            if (d.width > 0 && d.height > 0) {
                p.setRenderHint(QPainter::SmoothPixmapTransform);
                p.drawImage(QRect(d.x, d.y, d.width, d.height), m_picture);
            }
        }
    }
    // The frame comes last so that the picture cannot cover it. A one-pixel pen draws the right
    // and bottom edges at x + width and y + height, hence the size reduced by one.
    p.setPen(kFrame);
    p.setBrush(Qt::NoBrush);
    p.drawRect(client.adjusted(0, 0, -1, -1));
}
