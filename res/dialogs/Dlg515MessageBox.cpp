// The message box's template. Its four buttons keep these places unless the mask shows one of them or a pair.
#include "res/dialogs/Dlg515MessageBox.h"

namespace velta::res::message_box {

using namespace velta::ui;

const DlgTemplate kTemplate{kId, QSize(296, 154), "MS Shell Dlg", 8, kDlgPopup,
                            {
                                {IDOK, CtlKind::Button, "", QRect(14, 124, 63, 24), kStyleOwnerDraw},
                                {kYes, CtlKind::Button, "", QRect(84, 124, 63, 24), kStyleOwnerDraw},
                                {kNo, CtlKind::Button, "", QRect(154, 124, 63, 24), kStyleOwnerDraw},
                                {IDCANCEL, CtlKind::Button, "", QRect(224, 124, 63, 24), kStyleOwnerDraw},
                                {kClose, CtlKind::Button, "", QRect(276, 4, 14, 13), kStyleOwnerDraw},
                                {kPicture, CtlKind::Static, "", QRect(20, 54, 32, 30), kStyleBitmap},
                                {kTitle, CtlKind::Static, "", QRect(20, 37, 243, 18), 0},
                                {kText, CtlKind::Static, "", QRect(72, 63, 211, 70), 0},
                            }};

}  // namespace velta::res::message_box
