// The creation wizard's welcome page: the source and the Advanced box.
#include "res/dialogs/Dlg216ImageModeChoose.h"

namespace velta::res::image_mode {

using namespace velta::ui;

// Lays out the welcome page on 316 by 105 units, the size shared by the wizard pages 216 to 221,
// which is low enough to clear the frame's buttons at y 201. kSource starts blank and has its own
// id so that code can fill in the drive.
const DlgTemplate kTemplate{kId, QSize(316, 105), "MS Shell Dlg", 8, kDlgPopup,
                            {
                                {IDC_STATIC, CtlKind::Static, "Welcome to Disk Image Wizard of Velta Recovery", QRect(14, 6, 290, 12), 0},
                                {IDC_STATIC, CtlKind::Static, "Select Drive To Image:", QRect(14, 30, 86, 10), 0},
                                {kSource, CtlKind::Static, "", QRect(102, 29, 200, 12), 0},
                                {kAdvanced, CtlKind::CheckBox, "Advanced Wizard Mode:", QRect(14, 54, 150, 12), 0},
                                {IDC_STATIC, CtlKind::Static, "To continue, click Next", QRect(14, 86, 150, 10), 0},
                            }};

}  // namespace velta::res::image_mode
