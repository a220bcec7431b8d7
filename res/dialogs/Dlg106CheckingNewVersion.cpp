// The new-version dialog's template: Upgrade and the second button, the close button, the picture and the message.
#include "res/dialogs/Dlg106CheckingNewVersion.h"

namespace velta::res::checking_new_version {

using namespace velta::ui;

const DlgTemplate kTemplate{kId, QSize(206, 104), "Arial", 12, kDlgPopup,
                            {
                                {kUpgrade, CtlKind::Button, "Upgrade", QRect(95, 84, 36, 15), 0},
                                {kSecond, CtlKind::Button, "Cancel", QRect(160, 84, 36, 15), kStyleDefault},
                                {kClose, CtlKind::Button, "", QRect(189, 2, 14, 13), kStyleOwnerDraw},
                                {kPicture, CtlKind::Custom, "", QRect(10, 27, 33, 32), 0},
                                {kMessage, CtlKind::Static, "", QRect(53, 38, 143, 30), 0},
                            }};

}  // namespace velta::res::checking_new_version
