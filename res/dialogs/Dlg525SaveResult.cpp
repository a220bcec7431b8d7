// The save-result template; the dialog places its controls itself once it knows the result.
#include "res/dialogs/Dlg525SaveResult.h"

namespace velta::res::save_result {

using namespace velta::ui;

// Declares the controls with starting positions and stand-by texts such as "icon" and "path",
// which remain until code replaces them. The OK button starts both hidden and disabled, so showing
// it is not enough: it must be enabled too. It and the close button have ids of their own instead
// of IDOK and IDCANCEL, so handlers for those standard ids do not cover them.
const DlgTemplate kTemplate{kId, QSize(390, 187), "MS Shell Dlg", 8, kDlgPopup,
                            {
                                {kClose, CtlKind::Button, "", QRect(373, 4, 14, 13), kStyleOwnerDraw},
                                {kOk, CtlKind::Button, "", QRect(160, 160, 63, 24), kStyleOwnerDraw | kStyleHidden | kStyleDisabled},
                                {kPicture, CtlKind::Static, "icon", QRect(20, 43, 39, 36), kStyleBitmap},
                                {kTitle, CtlKind::Static, "Save Result", QRect(75, 42, 157, 17), kStyleCenterImage},
                                {kCount, CtlKind::Static, "", QRect(242, 42, 145, 17), 0},
                                {kSentence, CtlKind::Static, "", QRect(75, 70, 157, 40), 0},
                                {kSavedIn, CtlKind::Static, "Files are saved in:", QRect(242, 70, 145, 40), 0},
                                {kLink, CtlKind::Static, "path", QRect(75, 110, 270, 10), 0},
                                {kFailures, CtlKind::Static, "", QRect(75, 125, 300, 40), kStyleHidden},
                            }};

}  // namespace velta::res::save_result
