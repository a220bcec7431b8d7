// The open-image wizard's frame: Back, Next and Cancel skin buttons and the Close button (placed by code).
#include "res/dialogs/Dlg309OpenImageMaster.h"

namespace velta::res::open_image_master {

using namespace velta::ui;

const DlgTemplate kTemplate{kId, QSize(295, 235), "MS Shell Dlg", 8, kDlgPopup,
                            {
                                {kBack, CtlKind::Button, "Back", QRect(112, 208, 55, 22), kStyleOwnerDraw},
                                {kNext, CtlKind::Button, "Next", QRect(172, 208, 55, 22), kStyleOwnerDraw},
                                {kCancel, CtlKind::Button, "Cancel", QRect(232, 208, 55, 22), kStyleOwnerDraw},
                                {kClose, CtlKind::Button, "Close", QRect(277, 4, 15, 15), kStyleOwnerDraw},
                            }};

}  // namespace velta::res::open_image_master
