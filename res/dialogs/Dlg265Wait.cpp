// The wait box's template: one centred line of text in a thin frame.
#include "res/dialogs/Dlg265Wait.h"

namespace velta::res::wait_box {

using namespace velta::ui;

const DlgTemplate kTemplate{kId, QSize(206, 43), "MS Shell Dlg", 8, kDlgPopup | kDlgFrame,
                            {
                                {kText, CtlKind::Static, "", QRect(14, 16, 178, 12), kStyleCenter},
                            }};

}  // namespace velta::res::wait_box
