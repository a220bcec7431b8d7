// The open-image wizard's result page.
#include "res/dialogs/Dlg316OpenImageSuccess.h"

namespace velta::res::open_image_success {

using namespace velta::ui;

// Shows three fixed lines that code cannot address singly, since they share IDC_STATIC. The middle
// one runs from x 14 to 284 on a page 288 wide, so a longer sentence has almost no room to grow.
const DlgTemplate kTemplate{kId, QSize(288, 86), "MS Shell Dlg", 8, kDlgPopup,
                            {
                                {IDC_STATIC, CtlKind::Static, "Disk image opened successfully", QRect(14, 8, 260, 12), 0},
                                {IDC_STATIC, CtlKind::Static, "You can start working with opened Disk image in the list", QRect(14, 32, 270, 10), 0},
                                {IDC_STATIC, CtlKind::Static, "Click Next to close wizard", QRect(14, 58, 200, 10), 0},
                            }};

}  // namespace velta::res::open_image_success
