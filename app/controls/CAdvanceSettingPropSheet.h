// The advanced settings' tabbed sheet: its tab strip is a CEnTabCtrl with every look flag on.
#pragma once

#include <QFont>
#include <QTabWidget>

#include "app/controls/CEnTabCtrl.h"

class CAdvanceSettingPropSheet : public QTabWidget {
    Q_OBJECT
public:
    static constexpr velta::ui::ColorRef kTabBackground = velta::ui::RGB(246, 252, 55);
    static constexpr velta::ui::ColorRef kClientColor = velta::ui::RGB(214, 230, 255);

    explicit CAdvanceSettingPropSheet(QWidget* parent = nullptr);
    // Draw mode 2 when on, else 1; read when the sheet initialises.
    void SetPaintWhole(bool on) { m_paintWhole = on; }
    // What the sheet's initialisation does to its tab strip.
    void OnInitDialog();
    CEnTabCtrl& TabStrip() { return *m_tabs; }

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    QFont m_font;
    CEnTabCtrl* m_tabs;
    bool m_paintWhole = false;
};
