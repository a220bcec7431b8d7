// The about box's template: OK and close buttons, the picture, title, product line, link and notice.
#include "res/dialogs/Dlg396About.h"

namespace velta::res::about_box {

using namespace velta::ui;

// Combines fixed sentences with controls whose text is empty here, so the product line, the link
// and both button captions have to come from code. The picture and the title start hidden and stay
// so until code shows them. The link is a static control, a kind that by default reports no clicks
// to its parent in Windows, hence its notify style.
const DlgTemplate kTemplate{kId, QSize(323, 154), "MS Shell Dlg", 8, kDlgPopup,
                            {
                                {IDOK, CtlKind::Button, "", QRect(130, 122, 63, 24), kStyleOwnerDraw},
                                {kClose, CtlKind::Button, "", QRect(302, 2, 14, 13), kStyleOwnerDraw},
                                {kPicture, CtlKind::Static, "", QRect(14, 30, 43, 39), kStyleBitmap | kStyleHidden},
                                {kTitleLabel, CtlKind::Static, "", QRect(93, 0, 136, 17), kStyleCenter | kStyleCenterImage | kStyleHidden},
                                {kProductLine, CtlKind::Static, "", QRect(23, 37, 260, 14), 0},
                                {IDC_STATIC, CtlKind::Static, "For the latest product information, please visit:", QRect(35, 61, 260, 10), 0},
                                {kLink, CtlKind::Static, "", QRect(35, 76, 250, 10), kStyleNotify},
                                {IDC_STATIC, CtlKind::Static, "Velta Recovery never writes to the drive it recovers from.",
                                 QRect(37, 125, 249, 10), kStyleCenter},
                            }};

}  // namespace velta::res::about_box
