// The creation wizard's frame: its Back, Next and Cancel skin buttons and the Close button (placed by code).
#include "res/dialogs/Dlg215ImageMaster.h"

namespace velta::res::image_master {

using namespace velta::ui;

const DlgTemplate kTemplate{kId, QSize(323, 228), "MS Shell Dlg", 8, kDlgPopup,
                            {
                                {kBack, CtlKind::Button, "Back", QRect(140, 201, 55, 22), kStyleOwnerDraw},
                                {kNext, CtlKind::Button, "Next", QRect(200, 201, 55, 22), kStyleOwnerDraw},
                                {kCancel, CtlKind::Button, "Cancel", QRect(260, 201, 55, 22), kStyleOwnerDraw},
                                {kClose, CtlKind::Button, "Close", QRect(305, 4, 15, 15), kStyleOwnerDraw},
                            }};

}  // namespace velta::res::image_master
