// The file-state legend's template: the legend picture, the Close button and the title.
#include "res/dialogs/Dlg362AttributesStates.h"

namespace velta::res::attributes_states {

using namespace velta::ui;

const DlgTemplate kTemplate{kId, QSize(148, 162), "MS Shell Dlg", 8, kDlgPopup,
                            {
                                {kPicture, CtlKind::Static, "", QRect(24, 42, 102, 97), kStyleBitmap},
                                {kClose, CtlKind::Button, "Close", QRect(120, 4, 14, 13), kStyleOwnerDraw},
                                {kTitle, CtlKind::Static, "", QRect(20, 1, 107, 18), kStyleCenter | kStyleCenterImage},
                            }};

}  // namespace velta::res::attributes_states
