// Caption buttons: the sprite's state picture stretched into the rectangle, then the icon and the caption.
#include "CDUIButton.h"

#include <QPainter>
#include <QWidget>

#include "platform/ui/Fonts.h"
#include "platform/ui/Messages.h"

// Chooses and paints a button's look from its public flags, which the owning frame sets on mouse
// events, and posts the button's command to that owner on a click.
int CDUIButton::StatePicture() const {
    if (m_disabled && m_frameCount > 3) return 3;
    if (m_pressed && m_frameCount > 2) return 2;
    if (m_hover && m_frameCount >= 2) return 1;
    return 0;
}

void CDUIButton::Draw(QPainter& painter) {
    if (!m_sprite.isNull() && m_frameCount > 0) {
        // The sprite is a horizontal strip of equal pictures: 88 pixels with 4 frames gives 22
        // each, so the hover picture starts at x 22.
        const int pictureWidth = m_sprite.width() / static_cast<int>(m_frameCount);
        painter.drawImage(m_rect, m_sprite, QRect(StatePicture() * pictureWidth, 0, pictureWidth, m_sprite.height()));
    }
    QRect textBox = m_rect;
    int flags = Qt::AlignCenter;
    if (!m_icon.isNull()) {
        painter.drawImage(m_iconPos, m_icon);
        const int left = m_iconPos.x() + m_icon.width() + 2;
        textBox = QRect(left, m_rect.top(), m_rect.width() - m_icon.width() - 2, m_rect.height());
        flags = Qt::AlignHCenter | Qt::AlignTop;
    }
    if (m_caption.isEmpty()) return;
    QFont font = velta::ui::MakeFont("SimSun", 13);
    font.setPointSize(10);
    painter.setFont(font);
    painter.setPen(m_disabled ? QColor(0x80, 0x80, 0x80) : QColor(Qt::white));
    painter.drawText(textBox, flags, m_caption);
}

void CDUIButton::SetRect(const QRect& rect) {
    // The offset needs the old m_rect, so the icon moves before the rectangle is replaced.
    m_iconPos += rect.topLeft() - m_rect.topLeft();
    m_rect = rect;
}

void CDUIButton::Click() {
    // A release without a standing press does nothing; the frame's SetHovered clears m_pressed
    // once the mouse leaves the button.
    if (m_disabled || m_pressed != 1) return;
    m_pressed = 0;
    m_toggled = !m_toggled;
    if (auto* w = qobject_cast<QWidget*>(m_owner)) w->update(m_rect);
    velta::ui::PostMsg(m_owner, kWmCommand, m_commandId, 0);
}
