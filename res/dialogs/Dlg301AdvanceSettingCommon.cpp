// The common page template: where the volume search looks.
#include "res/dialogs/Dlg301AdvanceSettingCommon.h"

namespace velta::res::advance_setting_common {

using namespace velta::ui;

// Defines a page of three check boxes, of which the boot-record one alone starts visible; the
// other two keep their rows at y 26 and y 42 and appear only if code shows them. The picture lines
// up with the first row.
const DlgTemplate kTemplate{kId, QSize(220, 228), "MS Shell Dlg", 8, kDlgPopup,
                            {
                                {kBootRecords, CtlKind::CheckBox, "Use Boot Records", QRect(24, 10, 180, 10), 0},
                                {kPartitionTables, CtlKind::CheckBox, "Use Partition Tables", QRect(24, 26, 180, 10), kStyleHidden},
                                {kExtensiveSearch, CtlKind::CheckBox, "Extensive Volumes Search", QRect(24, 42, 180, 10), kStyleHidden},
                                {kInfo, CtlKind::Static, "", QRect(8, 10, 12, 12), kStyleBitmap},
                            }};

}  // namespace velta::res::advance_setting_common
