// The single-file recovery template: the file name, percentage, remaining time, a thin bar and Abort.
#include "res/dialogs/Dlg356RecoverFile.h"

namespace velta::res::recover_file {

using namespace velta::ui;

// Stacks the file name, two caption-and-value rows, the bar and Abort. The name's text ends in a
// space so that a file name can be appended, "Recover " plus "a.txt" giving "Recover a.txt". The
// percentage is a printf format, where 42 gives "42%". Abort ends at y 84 of 85, so a further row
// needs a taller box.
const DlgTemplate kTemplate{kId, QSize(251, 85), "MS Shell Dlg", 8, kDlgCaption | kDlgFrame,
                            {
                                {IDCANCEL, CtlKind::Button, "Abort", QRect(98, 64, 53, 20), kStyleOwnerDraw},
                                {kFileName, CtlKind::Static, "Recover ", QRect(7, 12, 236, 8), kStyleCenter | kStyleCenterImage},
                                {IDC_STATIC, CtlKind::Static, "Process:", QRect(70, 25, 60, 8), kStyleRight},
                                {kPercent, CtlKind::Static, "%d%%", QRect(132, 25, 60, 8), 0},
                                {IDC_STATIC, CtlKind::Static, "Remaining Time:", QRect(70, 38, 60, 8), kStyleRight},
                                {kRemaining, CtlKind::Static, "", QRect(132, 38, 80, 8), 0},
                                {kProgress, CtlKind::Progress, "", QRect(7, 51, 236, 6), 0},
                            }};

}  // namespace velta::res::recover_file
