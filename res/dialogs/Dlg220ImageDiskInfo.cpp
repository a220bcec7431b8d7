// The summary: six labels and their values.
#include "res/dialogs/Dlg220ImageDiskInfo.h"

namespace velta::res::image_summary {

using namespace velta::ui;

// Lays out the summary as six rows, 14 units apart from y 6 to 76, with labels from x 14 and
// values from x 112 to 308. The values start blank and are reached by id, while the labels share
// IDC_STATIC and keep their fixed text. The last row ends at y 86 of 105, so one more row at y 90
// would still fit and a second would not. The level has id 1022 here, not the 1006 of the combo
// box on page 218.
const DlgTemplate kTemplate{kId, QSize(316, 105), "MS Shell Dlg", 8, kDlgPopup,
                            {
                                {IDC_STATIC, CtlKind::Static, "Source Disk ID:", QRect(14, 6, 96, 10), 0},
                                {kSourceId, CtlKind::Static, "", QRect(112, 6, 196, 10), kStyleCenterImage},
                                {IDC_STATIC, CtlKind::Static, "Source Disk Size:", QRect(14, 20, 96, 10), 0},
                                {kSourceSize, CtlKind::Static, "", QRect(112, 20, 196, 10), kStyleCenterImage},
                                {IDC_STATIC, CtlKind::Static, "Source Disk Region Size:", QRect(14, 34, 96, 10), 0},
                                {kRegionSize, CtlKind::Static, "", QRect(112, 34, 196, 10), kStyleCenterImage},
                                {IDC_STATIC, CtlKind::Static, "Source Disk Region:", QRect(14, 48, 96, 10), 0},
                                {kRegion, CtlKind::Static, "", QRect(112, 48, 196, 10), kStyleCenterImage},
                                {IDC_STATIC, CtlKind::Static, "Destination File:", QRect(14, 62, 96, 10), 0},
                                {kDestination, CtlKind::Static, "", QRect(112, 62, 196, 10), kStyleCenterImage},
                                {IDC_STATIC, CtlKind::Static, "Compression Level:", QRect(14, 76, 96, 10), 0},
                                {kLevel, CtlKind::Static, "", QRect(112, 76, 196, 10), kStyleCenterImage},
                            }};

}  // namespace velta::res::image_summary
