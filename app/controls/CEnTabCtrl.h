// Tabs painted by process-wide look flags: flat, coloured, highlighted selection, gradient fill, shaded back tabs.
#pragma once

#include <cstdint>
#include <vector>

#include "app/controls/CBaseTabCtrl.h"

enum TabLookFlags : uint32_t {
    ETC_FLAT = 1,
    ETC_COLOR = 2,
    ETC_SELECTION = 4,
    ETC_GRADIENT = 8,
    ETC_BACKTABS = 16,
};

// Each channel times the factor held to 0 ... 1, fractions cut off.
velta::ui::ColorRef ScaleColorDown(velta::ui::ColorRef color, double factor);
// Each channel times the factor raised to at least 1, fractions cut off, capped at 255.
velta::ui::ColorRef ScaleColorUp(velta::ui::ColorRef color, double factor);
// The colour of the gradient band that starts offset pixels below the top of a tab of the given height.
velta::ui::ColorRef GradientBandColor(velta::ui::ColorRef start, velta::ui::ColorRef end, int offset, int height);

class CEnTabCtrl : public CBaseTabCtrl {
    Q_OBJECT
public:
    explicit CEnTabCtrl(QWidget* parent = nullptr);

    static void SetLookFlags(uint32_t flags);
    static uint32_t LookFlags();

    void DrawItem(TabDrawItem& item) override;
    void DrawFrame(TabDrawItem& item) override;
    void DrawTabBorder(TabDrawItem& item) override;
    velta::ui::ColorRef TabColor(bool selected) const override;
    velta::ui::ColorRef TabTextColor(bool selected) const override;

    // The colours of the fill of a tab rectangle, one a 2-pixel band from the top; a single entry for a flat fill.
    std::vector<velta::ui::ColorRef> FillBands(bool selected, int height) const;

private:
    bool HasColor() const { return m_background != kNoColor; }
    velta::ui::ColorRef Base(bool colourBitsAllow) const;
};
