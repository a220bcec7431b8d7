// The wizards' header: a picture and the step title.
#include "res/dialogs/Dlg266ImageHeader.h"

namespace velta::res::image_header {

using namespace velta::ui;

const DlgTemplate kTemplate{kId, QSize(316, 52), "MS Shell Dlg", 8, kDlgPopup,
                            {
                                {kPicture, CtlKind::Static, "", QRect(10, 10, 32, 32), kStyleBitmap},
                                {kTitle, CtlKind::Static, "", QRect(52, 16, 250, 16), kStyleCenterImage},
                            }};

}  // namespace velta::res::image_header
