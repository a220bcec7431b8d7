// The lost-partition search progress template: the bar, the elapsed and remaining times below it, and Cancel.
#include "res/dialogs/Dlg222LostPartitionSearch.h"

namespace velta::res::lost_partition_search {

using namespace velta::ui;

// Lays out the lost-partition progress dialog with the bar above one row that holds both times.
// The times start at 00:00:00 and are updated through their own ids, while their labels share
// IDC_STATIC. The bar and the remaining time both end at x 324, so widening one calls for moving
// the other.
const DlgTemplate kTemplate{kId, QSize(341, 129), "MS Shell Dlg", 8, kDlgPopup,
                            {
                                {IDCANCEL, CtlKind::Button, "Cancel", QRect(130, 103, 58, 22), kStyleOwnerDraw},
                                {kProgress, CtlKind::Progress, "", QRect(17, 58, 307, 13), 0},
                                {IDC_STATIC, CtlKind::Static, "Elasped Time:", QRect(37, 83, 48, 8), 0},
                                {kElapsed, CtlKind::Static, "00:00:00", QRect(87, 83, 60, 8), 0},
                                {IDC_STATIC, CtlKind::Static, "Remaining Time:", QRect(214, 83, 56, 8), 0},
                                {kRemaining, CtlKind::Static, "00:00:00", QRect(272, 83, 52, 8), 0},
                            }};

}  // namespace velta::res::lost_partition_search
