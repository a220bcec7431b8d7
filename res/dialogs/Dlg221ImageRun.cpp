// The imaging progress: the bar, the remaining time, the free space and the current file.
#include "res/dialogs/Dlg221ImageRun.h"

namespace velta::res::image_run {

using namespace velta::ui;

// Lays out the imaging progress page, which has no Cancel of its own because that button belongs
// to the wizard's frame. The "MB" text starts hidden just right of the free space, so the value
// needs its unit in its own text unless kUnit is shown. The current file gets 216 units of width
// against 120 for the other values, since paths run longer.
const DlgTemplate kTemplate{kId, QSize(316, 105), "MS Shell Dlg", 8, kDlgPopup,
                            {
                                {kProgress, CtlKind::Progress, "", QRect(14, 10, 288, 12), 0},
                                {IDC_STATIC, CtlKind::Static, "Remaining Time:", QRect(14, 34, 74, 10), 0},
                                {kRemaining, CtlKind::Static, "00:00:00", QRect(92, 34, 120, 10), kStyleCenterImage},
                                {IDC_STATIC, CtlKind::Static, "Disk free space:", QRect(14, 50, 74, 10), 0},
                                {kFreeSpace, CtlKind::Static, "", QRect(92, 50, 120, 10), kStyleCenterImage},
                                {kUnit, CtlKind::Static, "MB", QRect(214, 50, 20, 10), kStyleHidden},
                                {IDC_STATIC, CtlKind::Static, "Current file:", QRect(14, 66, 74, 10), 0},
                                {kCurrentFile, CtlKind::Static, "", QRect(92, 66, 216, 10), kStyleCenterImage},
                            }};

}  // namespace velta::res::image_run
