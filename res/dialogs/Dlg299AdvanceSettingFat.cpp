// The FAT page template: the directory-entry checks and the FAT copies to read.
#include "res/dialogs/Dlg299AdvanceSettingFat.h"

namespace velta::res::advance_setting_fat {

using namespace velta::ui;

// Lays out two groups of check boxes in rows 16 units apart, with a 12-unit picture left of the
// first row in each group, at y 10 and y 58. The captionless box at y 42 starts hidden, which
// leaves a gap between the groups. Id 1025 recurs on the RAW and common pages, so look controls up
// within their own page.
const DlgTemplate kTemplate{kId, QSize(220, 228), "MS Shell Dlg", 8, kDlgPopup,
                            {
                                {kCheckDate, CtlKind::CheckBox, "Check DATE field of file descriptors", QRect(24, 10, 180, 10), 0},
                                {kCheckTime, CtlKind::CheckBox, "Check TIME field of file descriptors", QRect(24, 26, 180, 10), 0},
                                {kHiddenOption, CtlKind::CheckBox, "", QRect(24, 42, 180, 10), kStyleHidden},
                                {kFirstCopy, CtlKind::CheckBox, "Use first FAT copy", QRect(24, 58, 180, 10), 0},
                                {kSecondCopy, CtlKind::CheckBox, "Use second FAT copy", QRect(24, 74, 180, 10), 0},
                                {kDateInfo, CtlKind::Static, "", QRect(8, 10, 12, 12), kStyleBitmap},
                                {kCopyInfo, CtlKind::Static, "", QRect(8, 58, 12, 12), kStyleBitmap},
                            }};

}  // namespace velta::res::advance_setting_fat
