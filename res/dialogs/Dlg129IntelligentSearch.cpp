// The deep-search progress template: the times, eight evidence counters in two columns, the bar and Cancel.
#include "res/dialogs/Dlg129IntelligentSearch.h"

namespace velta::res::intelligent_search {

using namespace velta::ui;

// Lays out the deep-search progress dialog on a 358 by 156 grid. The eight counters fill four
// rows, 14 units apart from y 54 to 96, with labels and values in a left and a right column. Their
// literal ids must stay in step with kCounterLabels and kCounterValues, which pair by index: index
// 4 joins label 1200 to value 1008, and index 5 joins 1201 to 1007. The expand and collapse
// buttons share one rectangle, so just one of them should be visible at a time. The labels under
// IDC_STATIC can't be told apart by id, and the last two controls start hidden.
const DlgTemplate kTemplate{kId, QSize(358, 156), "MS Shell Dlg", 8, kDlgPopup,
                            {
                                {IDCANCEL, CtlKind::Button, "Cancel", QRect(143, 131, 64, 20), kStyleOwnerDraw},
                                {kProgress, CtlKind::Progress, "", QRect(22, 117, 316, 12), 0},
                                {kExpand, CtlKind::Button, "", QRect(14, 34, 6, 6), kStyleOwnerDraw},
                                {kCollapse, CtlKind::Button, "", QRect(14, 34, 6, 6), kStyleOwnerDraw},
                                {IDC_STATIC, CtlKind::Static, "Elapsed Time:", QRect(28, 34, 62, 8), 0},
                                {kElapsed, CtlKind::Static, "00:00:00", QRect(96, 34, 70, 8), 0},
                                {IDC_STATIC, CtlKind::Static, "Remaining Time:", QRect(186, 34, 66, 8), 0},
                                {kRemaining, CtlKind::Static, "00:00:00", QRect(258, 34, 80, 8), 0},
                                {1196, CtlKind::Static, "Partition Tables:", QRect(28, 54, 80, 8), 0},
                                {1001, CtlKind::Static, "Partition Tables", QRect(110, 54, 66, 8), 0},
                                {1197, CtlKind::Static, "FAT Boot Records:", QRect(28, 68, 80, 8), 0},
                                {1002, CtlKind::Static, "FAT Boot Records", QRect(110, 68, 66, 8), 0},
                                {1198, CtlKind::Static, "FAT Folders:", QRect(28, 82, 80, 8), 0},
                                {1003, CtlKind::Static, "FAT Folders", QRect(110, 82, 66, 8), 0},
                                {1199, CtlKind::Static, "FAT Folder Parts:", QRect(28, 96, 80, 8), 0},
                                {1004, CtlKind::Static, "FAT Folder Parts", QRect(110, 96, 66, 8), 0},
                                {1200, CtlKind::Static, "NTFS Boot Records:", QRect(186, 54, 80, 8), 0},
                                {1008, CtlKind::Static, "NTFS Boot Records", QRect(268, 54, 70, 8), 0},
                                {1201, CtlKind::Static, "NTFS File Records:", QRect(186, 68, 80, 8), 0},
                                {1007, CtlKind::Static, "NTFS File Records", QRect(268, 68, 70, 8), 0},
                                {1202, CtlKind::Static, "Files Identified:", QRect(186, 82, 80, 8), 0},
                                {1005, CtlKind::Static, "File Identified", QRect(268, 82, 70, 8), 0},
                                {1203, CtlKind::Static, "Total Files Found:", QRect(186, 96, 80, 8), 0},
                                {1006, CtlKind::Static, "Total Files Found", QRect(268, 96, 70, 8), 0},
                                {kHiddenStatic, CtlKind::Static, "", QRect(300, 20, 40, 8), kStyleHidden},
                                {kExtendCheck, CtlKind::CheckBox, "Information extend", QRect(260, 136, 80, 10), kStyleHidden},
                            }};

}  // namespace velta::res::intelligent_search
