// A picture control that shows a still image or plays an animated GIF frame by frame onto a canvas of its own.
#pragma once

#include <QImage>
#include <QTimer>
#include <QWidget>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "app/controls/GifBlockWalker.h"
#include "platform/ui/WinTypes.h"

class CPictureEx : public QWidget {
    Q_OBJECT
public:
    // Pictures larger than this are refused rather than given a canvas.
    static constexpr int kMaxSide = 8192;
    static constexpr size_t kMaxFileBytes = 64u << 20;

    struct Frame {
        QImage picture;  // the frame's own pixels, width x height
        GifFrameInfo info;
    };

    explicit CPictureEx(QWidget* parent = nullptr);
    ~CPictureEx() override;

    // 1 when a picture was loaded.
    int LoadFromFile(const std::string& path);
    int LoadFromMemory(const uint8_t* data, size_t size);
    // Starts a GIF of two or more frames and returns 0; else draws the still picture and returns 1 (0 on failure).
    int StartDrawing();
    void StopAnimation();
    void ReleasePicture();

    // A frame's delay in milliseconds: 100 for 4 hundredths or less (and for none), else the delay times 10.
    static int DelayMs(int hundredths);

    bool IsGif() const { return m_isGif; }
    bool IsAnimating() const { return m_running; }
    int FrameCount() const { return static_cast<int>(m_frames.size()); }
    const Frame& FrameAt(int index) const { return m_frames.at(static_cast<size_t>(index)); }
    int CurrentFrame() const { return m_current; }
    // How long the frame on the canvas stays, in milliseconds; 0 while nothing plays.
    int CurrentDelayMs() const { return m_running ? m_timer.interval() : 0; }
    const QImage& Canvas() const { return m_canvas; }
    QSize PictureSize() const { return QSize(m_width, m_height); }
    // Layouts give the control its picture's size, as the platform's static control takes it.
    QSize sizeHint() const override { return m_width > 0 ? PictureSize() : QWidget::sizeHint(); }
    // The animation's next step, which the timer takes (tests take it by hand).
    void OnAnimationTimer();

protected:
    void paintEvent(QPaintEvent* e) override;
    // Taken out of its window (the dialog's controls are taken down): the animation ends as on WM_DESTROY.
    void changeEvent(QEvent* e) override;

private:
    bool PrepareCanvas(int width, int height);
    void ShowCurrentFrame();
    void Dispose(const Frame& frame);

    int m_width = 0;
    int m_height = 0;
    velta::ui::ColorRef m_background = 0;
    int m_current = 0;
    bool m_isGif = false;
    bool m_running = false;
    bool m_canvasReady = false;
    QImage m_canvas;
    QImage m_saveArea;
    QImage m_single;
    std::vector<Frame> m_frames;
    QTimer m_timer;
};
