// The RAW page template: whether and how large RAW files are carved, RAW only, and the file-type tree.
#include "res/dialogs/Dlg300AdvanceSettingRaw.h"

namespace velta::res::advance_setting_raw {

using namespace velta::ui;

const DlgTemplate kTemplate{kId, QSize(220, 228), "MS Shell Dlg", 8, kDlgPopup,
                            {
                                {kRecoverRaw, CtlKind::CheckBox, "Recover RAW files:", QRect(8, 8, 96, 10), 0},
                                {kMaxSize, CtlKind::Edit, "", QRect(106, 7, 70, 12), 0},
                                {IDC_STATIC, CtlKind::Static, "Bytes.", QRect(180, 9, 34, 8), 0},
                                {kRawOnly, CtlKind::CheckBox, "Recover RAW files only", QRect(8, 24, 160, 10), 0},
                                {IDC_STATIC, CtlKind::Static, "What file types would you like to recover?", QRect(8, 41, 204, 8), 0},
                                {kTypeTree, CtlKind::Custom, "", QRect(8, 52, 204, 170), 0},
                            }};

}  // namespace velta::res::advance_setting_raw
