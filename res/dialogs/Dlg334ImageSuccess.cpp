// The result: the image file and whether to list it.
#include "res/dialogs/Dlg334ImageSuccess.h"

namespace velta::res::image_success {

using namespace velta::ui;

// Reports the result in fixed captions plus two empty lines for code to fill, the path and the
// unreadable-sector note. Both end at x 308, and the note has a row of its own, so leaving it
// empty shows a blank gap and shifts nothing.
const DlgTemplate kTemplate{kId, QSize(316, 105), "MS Shell Dlg", 8, kDlgPopup,
                            {
                                {IDC_STATIC, CtlKind::Static, "Disk Image created successfully", QRect(14, 10, 250, 12), 0},
                                {IDC_STATIC, CtlKind::Static, "Disk Image file:", QRect(14, 34, 70, 10), 0},
                                {kPath, CtlKind::Static, "", QRect(86, 34, 222, 10), kStyleCenterImage},
                                {kUnreadable, CtlKind::Static, "", QRect(14, 46, 294, 10), 0},
                                {kOpen, CtlKind::CheckBox, "Open this Disk Image in device list", QRect(14, 60, 200, 12), 0},
                            }};

}  // namespace velta::res::image_success
