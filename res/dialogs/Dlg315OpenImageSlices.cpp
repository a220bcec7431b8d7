// The slice manager: the slice table and the Add slice, Remove and Locate slice buttons.
#include "res/dialogs/Dlg315OpenImageSlices.h"

namespace velta::res::open_image_slices {

using namespace velta::ui;

const DlgTemplate kTemplate{kId, QSize(283, 178), "MS Shell Dlg", 8, kDlgPopup,
                            {
                                {kList, CtlKind::Custom, "", QRect(6, 4, 214, 80), 0},
                                {kAdd, CtlKind::Button, "Add slice", QRect(226, 6, 54, 17), kStyleOwnerDraw},
                                {kRemove, CtlKind::Button, "Remove", QRect(226, 28, 54, 17), kStyleOwnerDraw},
                                {kLocate, CtlKind::Button, "Locate slice", QRect(226, 50, 54, 17), kStyleOwnerDraw},
                            }};

}  // namespace velta::res::open_image_slices
