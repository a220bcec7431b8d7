// The recovery progress template: times on top, the counts and sizes below them, the bar and Cancel at the foot.
#include "res/dialogs/Dlg134Recovering.h"

namespace velta::res::recovering {

using namespace velta::ui;

// Lays out the recovery progress dialog so that each row sets a selected amount on the left
// against the recovered one on the right: files at y 42, data sizes at y 54. The counts start at 0
// and the times at 00:00:00, but the two sizes and the file name stay blank until code sets them
// by id. The file name has a line of its own, 289 units wide, ending at x 319 like the bar below
// it. The expand and collapse buttons lie on the same spot, so showing one means hiding the other.
// Cancel ends at y 136 of 139, which leaves no room for another row beneath it.
const DlgTemplate kTemplate{kId, QSize(346, 139), "MS Shell Dlg", 8, kDlgPopup,
                            {
                                {IDCANCEL, CtlKind::Button, "C&ancel", QRect(137, 116, 65, 20), kStyleOwnerDraw},
                                {kExpand, CtlKind::Button, "", QRect(16, 27, 6, 6), kStyleOwnerDraw},
                                {kCollapse, CtlKind::Button, "", QRect(16, 27, 6, 6), kStyleOwnerDraw},
                                {kElapsedLabel, CtlKind::Static, "Elapsed Time:", QRect(30, 27, 58, 8), 0},
                                {kElapsed, CtlKind::Static, "00:00:00", QRect(92, 27, 70, 8), 0},
                                {kRemainingLabel, CtlKind::Static, "Remaining Time:", QRect(180, 27, 62, 8), 0},
                                {kRemaining, CtlKind::Static, "00:00:00", QRect(258, 27, 70, 8), 0},
                                {kSelectedLabel, CtlKind::Static, "Selected Files:", QRect(30, 42, 76, 8), 0},
                                {kSelected, CtlKind::Static, "0", QRect(108, 42, 66, 8), 0},
                                {kRecoveredLabel, CtlKind::Static, "Recovered Files:", QRect(180, 42, 76, 8), 0},
                                {kRecovered, CtlKind::Static, "0", QRect(258, 42, 70, 8), 0},
                                {kTotalSizeLabel, CtlKind::Static, "Total Data Size:", QRect(30, 54, 76, 8), 0},
                                {kTotalSize, CtlKind::Static, "", QRect(108, 54, 66, 8), 0},
                                {kRecoveredSizeLabel, CtlKind::Static, "Recovered Data Size:", QRect(180, 54, 76, 8), 0},
                                {kRecoveredSize, CtlKind::Static, "", QRect(258, 54, 70, 8), 0},
                                {kFileNameLabel, CtlKind::Static, "Recovering File Name:", QRect(30, 68, 90, 8), 0},
                                {kFileName, CtlKind::Static, "", QRect(30, 80, 289, 8), kStyleCenterImage},
                                {kProgress, CtlKind::Progress, "", QRect(28, 97, 291, 14), 0},
                                {kExtendCheck, CtlKind::CheckBox, "Information extend", QRect(250, 120, 80, 10), kStyleHidden},
                            }};

}  // namespace velta::res::recovering
