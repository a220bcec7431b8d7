// The Image tab: the previewed file decoded once into its own 32-bit copy, painted fitted to the window or at
// its actual size with scroll bars; a file that does not decode shows a warning.
#pragma once

#include <QImage>
#include <string>

#include "views/preview/CScrollWnd.h"

class CImageWindow : public CScrollWnd {
    Q_OBJECT
public:
    // Decoding stops at this many megabytes of pixels: a small damaged file can claim a huge picture.
    static constexpr int kAllocationLimitMb = 512;

    explicit CImageWindow(QWidget* parent = nullptr);

    // Replaces the picture; false (no picture) when the file does not decode. The file is closed afterwards.
    bool LoadImageFile(const std::string& path);
    void SetBestFit(bool on);
    bool BestFit() const { return m_bestFit; }
    bool HasPicture() const { return !m_picture.isNull(); }
    const QImage& Picture() const { return m_picture; }
    int HorizontalOffset() const { return m_horizontalOffset; }
    int VerticalOffset() const { return m_verticalOffset; }

protected:
    void OnVertScrollPos(int position) override;
    void OnHorzScrollPos(int position) override;
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    void ApplySize();

    bool m_bestFit = true;
    std::string m_message;
    QImage m_picture;
    int m_horizontalOffset = 0;
    int m_verticalOffset = 0;
};
