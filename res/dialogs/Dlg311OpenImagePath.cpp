// The open-image wizard's path page: the index file and its browse button.
#include "res/dialogs/Dlg311OpenImagePath.h"

namespace velta::res::open_image_path {

using namespace velta::ui;

const DlgTemplate kTemplate{kId, QSize(288, 86), "MS Shell Dlg", 8, kDlgPopup,
                            {
                                {IDC_STATIC, CtlKind::Static, "Disk Image file name:", QRect(14, 18, 120, 10), 0},
                                {kPath, CtlKind::Edit, "", QRect(14, 32, 210, 13), 0},
                                {kBrowse, CtlKind::Button, "PATH>>>", QRect(230, 30, 48, 17), kStyleOwnerDraw},
                            }};

}  // namespace velta::res::open_image_path
