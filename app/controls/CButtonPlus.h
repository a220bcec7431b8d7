// The skin button: one bitmap per state (normal, hover, pressed, disabled) drawn unscaled from the top-left corner.
#pragma once

#include <QPixmap>
#include <string>

#include "app/controls/IButtonPromptChange.h"
#include "platform/ui/OwnerDrawButton.h"

using CMaskedBitmap = QPixmap;

enum class SkinState { Normal = 0, Hover = 1, Pressed = 2, Disabled = 3 };

class CButtonPlus : public velta::ui::OwnerDrawButton {
    Q_OBJECT
public:
    explicit CButtonPlus(QWidget* parent = nullptr);
    CButtonPlus(int normal, int hover, int pressed, int disabled, QWidget* parent = nullptr);

    // The normal bitmap always; each other state only when its id is not 0.
    void LoadBitmaps(int normal, int hover, int pressed, int disabled);
    // A button made by code: a child of parent with the control id, at the normal bitmap's size, shown.
    void Create(QWidget* parent, int id);

    void SetListener(IButtonPromptChange* listener) { m_listener = listener; }
    void SetPromptText(const std::string& prompt) { m_prompt = prompt; }

    // The state whose bitmap is drawn: pressed, then disabled, then hover, then normal, skipping missing bitmaps.
    SkinState ChooseState(const velta::ui::DrawItemState& state) const;
    bool HasBitmap(SkinState s) const { return !m_bitmaps[static_cast<int>(s)].isNull(); }
    QSize BitmapSize() const { return m_bitmaps[0].size(); }
    QSize sizeHint() const override { return BitmapSize(); }

protected:
    void DrawItem(QPainter& painter, const velta::ui::DrawItemState& state) override;
    // Text members draw their text over the bitmap here.
    virtual void DrawCaption(QPainter& painter, SkinState chosen);
    void OnHoverChanged(bool hover) override;
    void focusOutEvent(QFocusEvent* e) override;

    CMaskedBitmap m_bitmaps[4];

private:
    IButtonPromptChange* m_listener = nullptr;
    std::string m_prompt;
    bool m_hoverLook = false;  // losing the focus ends the hover look before the mouse leaves
};
