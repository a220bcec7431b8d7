// The advanced settings template: the buttons along the bottom, the close box, the tab row and the title; the
// dialog places its pages and buttons from its client rectangle.
#include "res/dialogs/Dlg298AdvanceSetting.h"

namespace velta::res::advance_setting {

using namespace velta::ui;

const DlgTemplate kTemplate{kId, QSize(260, 332), "MS Shell Dlg", 8, kDlgPopup,
                            {
                                {IDOK, CtlKind::Button, "OK", QRect(118, 292, 55, 21), kStyleOwnerDraw},
                                {IDCANCEL, CtlKind::Button, "Cancel", QRect(180, 292, 55, 21), kStyleOwnerDraw},
                                {kDefault, CtlKind::Button, "Default", QRect(20, 292, 55, 21), kStyleOwnerDraw},
                                {kClose, CtlKind::Button, "", QRect(242, 4, 14, 13), kStyleOwnerDraw},
                                {kFatTab, CtlKind::Button, "", QRect(74, 29, 53, 13), kStyleOwnerDraw | kStyleHidden | kStyleDisabled},
                                {kNtfsTab, CtlKind::Button, "", QRect(128, 29, 53, 13), kStyleOwnerDraw | kStyleHidden | kStyleDisabled},
                                {kCommonTab, CtlKind::Button, "", QRect(20, 29, 53, 13), kStyleOwnerDraw | kStyleHidden | kStyleDisabled},
                                {kRawTab, CtlKind::Button, "", QRect(20, 29, 53, 13), kStyleOwnerDraw | kStyleDisabled},
                                {kTitle, CtlKind::Static, "Velta Recovery", QRect(64, 0, 132, 17), kStyleCenter | kStyleCenterImage},
                            }};

}  // namespace velta::res::advance_setting
