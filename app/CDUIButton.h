// The light caption button the skinned frame draws itself: a sprite of state pictures, an optional icon and caption.
#pragma once

#include <QImage>
#include <QPoint>
#include <QRect>
#include <QString>

class QObject;
class QPainter;

// The command message a caption button posts to its owner (wParam: the command id).
inline constexpr unsigned kWmCommand = 0x0111;

class CDUIButton {
public:
    virtual ~CDUIButton() = default;
    virtual void Draw(QPainter& painter);

    // Moves the button; the icon moves by the same offset.
    void SetRect(const QRect& rect);
    const QRect& Rect() const { return m_rect; }
    // Button-up over the button: when enabled and pressed, toggles and posts the command to the owner.
    void Click();
    // The state picture Draw uses: 3 disabled, 2 pressed, 1 hovered, 0 normal, within the sprite's frames.
    int StatePicture() const;

    int m_hover = 0;
    int m_pressed = 0;
    int m_disabled = 0;
    int m_toggled = 0;
    QImage m_sprite;
    unsigned m_frameCount = 4;
    QImage m_icon;
    QPoint m_iconPos;
    unsigned m_commandId = 0;
    QObject* m_owner = nullptr;
    QString m_caption;

private:
    QRect m_rect;
};
