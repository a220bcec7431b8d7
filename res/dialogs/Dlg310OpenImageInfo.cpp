// The open-image wizard's welcome page.
#include "res/dialogs/Dlg310OpenImageInfo.h"

namespace velta::res::open_image_info {

using namespace velta::ui;

// Supplies fixed text only. Both lines share IDC_STATIC, so code cannot tell them apart by id; the
// Next they mention is a button of the wizard's frame, template 309.
const DlgTemplate kTemplate{kId, QSize(288, 86), "MS Shell Dlg", 8, kDlgPopup,
                            {
                                {IDC_STATIC, CtlKind::Static, "Welcome to Open Disk Image Wizard", QRect(14, 10, 260, 12), 0},
                                {IDC_STATIC, CtlKind::Static, "To continue,click next", QRect(14, 52, 200, 10), 0},
                            }};

}  // namespace velta::res::open_image_info
