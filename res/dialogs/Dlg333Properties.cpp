// The properties dialog's template: one report list over the client area.
#include "res/dialogs/Dlg333Properties.h"

namespace velta::res::properties {

using namespace velta::ui;

const DlgTemplate kTemplate{kId, QSize(333, 301), "MS Shell Dlg", 8, kDlgCaption | kDlgFrame | kDlgCentre,
                            {
                                {kList, CtlKind::Custom, "", QRect(7, 7, 319, 287), 0},
                            }};

}  // namespace velta::res::properties
