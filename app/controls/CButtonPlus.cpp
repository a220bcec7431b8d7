// Skin buttons: state choice, hover notices to the listener and the hand cursor.
#include "CButtonPlus.h"

#include <QFocusEvent>
#include <QPainter>

#include "platform/ui/DialogBase.h"
#include "platform/ui/Resources.h"

// Draws a button from up to four bitmaps and reports hover changes to an optional listener.
// LoadBitmaps fills the array that ChooseState consults; DrawItem paints the chosen entry, then
// calls DrawCaption so that a subclass can add text. OnHoverChanged and focusOutEvent both write
// m_hoverLook, and the hover bitmap needs that flag as well as the hover state passed in.
CButtonPlus::CButtonPlus(QWidget* parent) : OwnerDrawButton(parent) { setCursor(Qt::PointingHandCursor); }

CButtonPlus::CButtonPlus(int normal, int hover, int pressed, int disabled, QWidget* parent) : CButtonPlus(parent) {
    LoadBitmaps(normal, hover, pressed, disabled);
}

void CButtonPlus::LoadBitmaps(int normal, int hover, int pressed, int disabled) {
    const int ids[4] = {normal, hover, pressed, disabled};
    // An id of 0 leaves a null pixmap, which HasBitmap reports as missing. Slot 0 is loaded
    // whatever its id, being the fallback.
    for (int i = 0; i < 4; ++i) m_bitmaps[i] = (i == 0 || ids[i] != 0) ? velta::ui::LoadBitmapRes(ids[i]) : CMaskedBitmap();
    update();
}

void CButtonPlus::Create(QWidget* parent, int id) {
    setParent(parent);
    velta::ui::SetDlgCtrlID(this, id);
    // The size comes from the normal bitmap, so LoadBitmaps has to run before Create.
    resize(BitmapSize());
    show();
}

SkinState CButtonPlus::ChooseState(const velta::ui::DrawItemState& state) const {
    if (state.selected && HasBitmap(SkinState::Pressed)) return SkinState::Pressed;
    if (state.disabled && HasBitmap(SkinState::Disabled)) return SkinState::Disabled;
    if (m_hoverLook && state.hover && HasBitmap(SkinState::Hover)) return SkinState::Hover;
    return SkinState::Normal;
}

void CButtonPlus::DrawItem(QPainter& painter, const velta::ui::DrawItemState& state) {
    const SkinState chosen = ChooseState(state);
    painter.drawPixmap(0, 0, m_bitmaps[static_cast<int>(chosen)]);
    DrawCaption(painter, chosen);
}

void CButtonPlus::DrawCaption(QPainter&, SkinState) {}

void CButtonPlus::OnHoverChanged(bool hover) {
    m_hoverLook = hover;
    if (m_listener != nullptr) {
        const int id = velta::ui::GetDlgCtrlID(this);
        if (hover) m_listener->SetPrompt(id, m_prompt);
        else m_listener->RestorePrompt(id);
    }
    update();
}

void CButtonPlus::focusOutEvent(QFocusEvent* e) {
    OwnerDrawButton::focusOutEvent(e);
    m_hoverLook = false;
    update();
}
