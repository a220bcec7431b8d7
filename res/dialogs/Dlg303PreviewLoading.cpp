// The preview-loading template: the status line, percentage, remaining time, a thin bar, Abort and a close button.
#include "res/dialogs/Dlg303PreviewLoading.h"

namespace velta::res::preview_loading {

using namespace velta::ui;

// Arranges progress rows in two columns: right-aligned captions end at x 140 and their values
// start at x 142. The percentage text is a printf format, so 42 formats as "42%", and the raw
// format stays on show until code replaces it. Abort uses IDCANCEL, the id Windows also sends for
// Escape, while the close button has its own id and needs its own handling.
const DlgTemplate kTemplate{kId, QSize(271, 125), "MS Shell Dlg", 8, kDlgPopup,
                            {
                                {IDCANCEL, CtlKind::Button, "Abort", QRect(108, 99, 53, 20), kStyleOwnerDraw},
                                {kStatus, CtlKind::Static, "Loading file...", QRect(17, 47, 236, 8), kStyleCenter | kStyleCenterImage},
                                {IDC_STATIC, CtlKind::Static, "Process:", QRect(80, 60, 60, 8), kStyleRight},
                                {kPercent, CtlKind::Static, "%d%%", QRect(142, 60, 60, 8), 0},
                                {IDC_STATIC, CtlKind::Static, "Remaining Time:", QRect(80, 73, 60, 8), kStyleRight},
                                {kRemaining, CtlKind::Static, "", QRect(142, 73, 80, 8), 0},
                                {kProgress, CtlKind::Progress, "", QRect(17, 86, 236, 6), 0},
                                {kClose, CtlKind::Button, "Close", QRect(243, 38, 14, 13), kStyleOwnerDraw},
                            }};

}  // namespace velta::res::preview_loading
