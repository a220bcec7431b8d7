// The simple route's destination: the image file and its browse button.
#include "res/dialogs/Dlg217ImagePathChoose.h"

namespace velta::res::image_path {

using namespace velta::ui;

const DlgTemplate kTemplate{kId, QSize(316, 105), "MS Shell Dlg", 8, kDlgPopup,
                            {
                                {IDC_STATIC, CtlKind::Static, "Disk Image File Name:", QRect(14, 22, 120, 10), 0},
                                {kPath, CtlKind::Edit, "", QRect(14, 36, 230, 13), 0},
                                {kBrowse, CtlKind::Button, "PATH>>>", QRect(250, 34, 48, 17), kStyleOwnerDraw},
                            }};

}  // namespace velta::res::image_path
