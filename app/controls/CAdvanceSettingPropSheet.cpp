// The sheet paints its client in light blue and hands its tabs to the look-flag tab bar.
#include "CAdvanceSettingPropSheet.h"

#include <QPainter>

#include "platform/ui/Fonts.h"

using namespace velta::ui;

CAdvanceSettingPropSheet::CAdvanceSettingPropSheet(QWidget* parent)
    : QTabWidget(parent), m_font(MakeFont("MS Sans Serif", 14)), m_tabs(new CEnTabCtrl(this)) {
    setTabBar(m_tabs);
    setFont(m_font);
}

void CAdvanceSettingPropSheet::OnInitDialog() {
    m_tabs->SetDrawMode(m_paintWhole ? CBaseTabCtrl::kPaintEverything : CBaseTabCtrl::kOwnerDrawTabs);
    m_tabs->SetBkgndColor(kTabBackground);
    CEnTabCtrl::SetLookFlags(ETC_FLAT | ETC_COLOR | ETC_SELECTION | ETC_GRADIENT | ETC_BACKTABS);
}

void CAdvanceSettingPropSheet::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), FromColorRef(kClientColor));
}
