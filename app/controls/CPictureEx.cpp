// Picture loading (a GIF cut into standalone frames that Qt decodes one by one), the canvas, and the frame loop
// with its delays and disposal methods, run by a timer on the user-interface thread.
#include "CPictureEx.h"

#include <QEvent>
#include <QFile>
#include <QPainter>
#include <cstring>

#include "platform/ui/SysColor.h"
#include "platform/ui/Text.h"

using namespace velta::ui;

namespace {

// Loads a picture into one of two stores, m_single for a still image or m_frames for a GIF of
// several frames, and composes it on m_canvas, which is all that paintEvent draws. A load must
// succeed before StartDrawing does anything. For an animation, StartDrawing shows the current
// frame and arms the timer; each timeout disposes of that frame, moves to the next and arms the
// timer again. A failed LoadFromMemory leaves the control empty.
constexpr int kDisposeBackground = 2;
constexpr int kDisposePrevious = 3;

bool FitsCanvas(int w, int h) { return w > 0 && h > 0 && w <= CPictureEx::kMaxSide && h <= CPictureEx::kMaxSide; }

}  // namespace

CPictureEx::CPictureEx(QWidget* parent) : QWidget(parent) {
    // Single shot because each frame has its own delay; ShowCurrentFrame arms it again every time.
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &CPictureEx::OnAnimationTimer);
}

CPictureEx::~CPictureEx() { ReleasePicture(); }

// A delay of 4 gives 100 ms, 5 gives 50 ms and 12 gives 120 ms, so very short delays play slower
// than slightly longer ones.
int CPictureEx::DelayMs(int hundredths) { return hundredths <= 4 ? 100 : hundredths * 10; }

// The old picture is released only in LoadFromMemory, so a file that cannot be opened or read in
// full leaves it on show.
int CPictureEx::LoadFromFile(const std::string& path) {
    QFile file(Qs(path));
    if (!file.open(QIODevice::ReadOnly)) return 0;
    if (file.size() <= 0 || static_cast<uint64_t>(file.size()) > kMaxFileBytes) return 0;
    const QByteArray bytes = file.readAll();
    if (bytes.size() != file.size()) return 0;
    return LoadFromMemory(reinterpret_cast<const uint8_t*>(bytes.constData()), static_cast<size_t>(bytes.size()));
}

int CPictureEx::LoadFromMemory(const uint8_t* data, size_t size) {
    ReleasePicture();
    if (data == nullptr || size == 0 || size > kMaxFileBytes) return 0;
    GifBlockWalker walker(data, size);
    if (size >= 6 && (std::memcmp(data, "GIF87a", 6) == 0 || std::memcmp(data, "GIF89a", 6) == 0)) {
        if (!walker.IsGif()) return 0;  // truncated before its colour table
        m_isGif = true;
        if (!FitsCanvas(walker.ScreenWidth(), walker.ScreenHeight())) {
            ReleasePicture();
            return 0;
        }
        int frames = 0;
        while (walker.SkipFrame()) ++frames;
        if (frames == 0) {
            ReleasePicture();
            return 0;
        }
        // Qt decodes the whole file as a still image. m_frames stays empty, so FrameCount is 0 and
        // StartDrawing takes its still branch.
        if (frames == 1) {
            m_single = QImage::fromData(data, static_cast<int>(size), "GIF");
            if (m_single.isNull() || !PrepareCanvas(walker.ScreenWidth(), walker.ScreenHeight())) {
                ReleasePicture();
                return 0;
            }
            return 1;
        }
        // Counting moved the walker past the frames; extraction has to begin at the first one
        // again.
        walker.Rewind();
        std::vector<uint8_t> gif;
        GifFrameInfo info;
        const QRect screen(0, 0, walker.ScreenWidth(), walker.ScreenHeight());
        while (walker.ExtractFrame(gif, info)) {
            QImage decoded = QImage::fromData(gif.data(), static_cast<int>(gif.size()), "GIF");
            if (decoded.isNull()) continue;
            // Clipped to the screen: a frame at left 90 and 20 wide on a screen of 100 gets 10
            // columns. ShowCurrentFrame and Dispose therefore take the size from the picture, not
            // from info.
            const QRect place = QRect(info.left, info.top, info.width, info.height).intersected(screen);
            // Qt lays a frame out on the whole logical screen; the canvas wants the frame's own pixels.
            if (decoded.size() == screen.size() && place != screen) decoded = decoded.copy(place);
            m_frames.push_back(Frame{decoded.convertToFormat(QImage::Format_ARGB32_Premultiplied), info});
        }
        if (m_frames.empty() || !PrepareCanvas(walker.ScreenWidth(), walker.ScreenHeight())) {
            ReleasePicture();
            return 0;
        }
        return 1;
    }
    m_single = QImage::fromData(data, static_cast<int>(size));
    if (m_single.isNull() || !PrepareCanvas(m_single.width(), m_single.height())) {
        ReleasePicture();
        return 0;
    }
    return 1;
}

bool CPictureEx::PrepareCanvas(int width, int height) {
    if (!FitsCanvas(width, height)) return false;
    m_canvas = QImage(width, height, QImage::Format_ARGB32_Premultiplied);
    if (m_canvas.isNull()) return false;
    m_width = width;
    m_height = height;
    resize(width, height);
    m_background = GetSysColor(COLOR_BTNFACE);
    m_canvas.fill(FromColorRef(GetSysColor(COLOR_MENU)));
    m_canvasReady = true;
    return true;
}

int CPictureEx::StartDrawing() {
    if (!m_canvasReady) return 0;
    if (m_frames.size() >= 2) {
        StopAnimation();
        m_running = true;
        // Playing resumes at m_current, since StopAnimation keeps it. The frame already on the
        // canvas is disposed of first, or it would be drawn over itself.
        Dispose(m_frames[static_cast<size_t>(m_current)]);
        ShowCurrentFrame();
        return 0;
    }
    if (m_single.isNull()) return 0;
    QPainter p(&m_canvas);
    p.drawImage(QRect(0, 0, m_width, m_height), m_single);
    p.end();
    update();
    return 1;
}

void CPictureEx::ShowCurrentFrame() {
    const Frame& f = m_frames[static_cast<size_t>(m_current)];
    const QRect place(f.info.left, f.info.top, f.picture.width(), f.picture.height());
    // Must come before the drawing: this is the area as it was without the frame, which Dispose
    // puts back.
    if (f.info.disposal == kDisposePrevious) m_saveArea = m_canvas.copy(place);
    QPainter p(&m_canvas);
    p.drawImage(place.topLeft(), f.picture);
    p.end();
    update();
    m_timer.start(DelayMs(f.info.delay));
}

void CPictureEx::Dispose(const Frame& f) {
    const QRect place(f.info.left, f.info.top, f.picture.width(), f.picture.height());
    if (f.info.disposal == kDisposeBackground) {
        QPainter p(&m_canvas);
        p.setCompositionMode(QPainter::CompositionMode_Source);
        p.fillRect(place, FromColorRef(m_background));
    } else if (f.info.disposal == kDisposePrevious && !m_saveArea.isNull()) {
        QPainter p(&m_canvas);
        // Source mode replaces the pixels; the default mode would let the old frame show through
        // wherever the saved area is transparent.
        p.setCompositionMode(QPainter::CompositionMode_Source);
        p.drawImage(place.topLeft(), m_saveArea);
        p.end();
        // Emptied so that a second Dispose cannot restore an outdated area.
        m_saveArea = QImage();
    }
}

void CPictureEx::OnAnimationTimer() {
    if (!m_running || m_frames.empty()) return;
    // m_current still names the frame on the canvas, so disposal comes before the step. With three
    // frames the index goes from 2 to 3, wraps to 0, and the canvas is cleared for the new round.
    Dispose(m_frames[static_cast<size_t>(m_current)]);
    ++m_current;
    if (static_cast<size_t>(m_current) >= m_frames.size()) {
        m_current = 0;
        m_canvas.fill(FromColorRef(m_background));
    }
    ShowCurrentFrame();
}

void CPictureEx::StopAnimation() {
    m_running = false;
    m_timer.stop();
}

void CPictureEx::ReleasePicture() {
    // The timer stops before the frames go, so no step can index an emptied list.
    StopAnimation();
    m_single = QImage();
    m_frames.clear();
    m_canvas = QImage();
    m_saveArea = QImage();
    m_isGif = false;
    m_canvasReady = false;
    m_width = m_height = 0;
    m_current = 0;
}

void CPictureEx::changeEvent(QEvent* e) {
    QWidget::changeEvent(e);
    // Getting a new parent does not restart the animation; that takes another StartDrawing.
    if (e->type() == QEvent::ParentChange && parentWidget() == nullptr) StopAnimation();
}

void CPictureEx::paintEvent(QPaintEvent*) {
    if (m_canvas.isNull()) return;
    QPainter p(this);
    p.drawImage(0, 0, m_canvas);
}
