// Recovery-mode tiles: the description from 215 pixels down, the title on the footer band from 315.
#include "CRecoveryModeButtonPlus.h"

#include <QPainter>

#include "platform/ui/Paint.h"
#include "platform/ui/Resources.h"
#include "platform/ui/Text.h"
#include "platform/ui/WinTypes.h"

using namespace velta::ui;

namespace {

// Draws two texts on a tile: the description in a colour that depends on the button state, then
// the title in a fixed colour. Both start as resource strings read in the constructor and can be
// replaced later.
constexpr int kTitleString = 204;
constexpr int kDescriptionString = 197;
// Indexed by the numeric value of SkinState, so the order must match that enum.
constexpr ColorRef kDescriptionColours[4] = {RGB(85, 89, 99), RGB(118, 119, 123), RGB(71, 75, 83), RGB(177, 180, 179)};
constexpr ColorRef kTitleColour = RGB(238, 237, 237);

}  // namespace

CRecoveryModeButtonPlus::CRecoveryModeButtonPlus(QWidget* parent)
    : CButtonPlus(145, 146, 147, 464, parent),
      m_title(Qs(LoadStr(kTitleString))),
      m_description(Qs(LoadStr(kDescriptionString))) {}

void CRecoveryModeButtonPlus::DrawCaption(QPainter& painter, SkinState chosen) {
    const QRect r = rect();
    painter.setPen(FromColorRef(kDescriptionColours[static_cast<int>(chosen)]));
    // Ten pixels stay free at each side: a tile 200 wide wraps the text between x 10 and 189.
    DrawTextDt(painter, QRect(QPoint(r.left() + 10, r.top() + 215), QPoint(r.right() - 10, r.bottom())), m_description,
               DT_CENTER | DT_WORDBREAK);
    painter.setPen(FromColorRef(kTitleColour));
    DrawTextDt(painter, QRect(QPoint(r.left(), r.top() + 315), r.bottomRight()), m_title, DT_CENTER | DT_VCENTER | DT_WORDBREAK);
}
