// The message box: its template id and control ids, shared by its template and CMessageBoxDlg.
#pragma once

#include "platform/ui/types/DlgTemplate.h"

namespace velta::res::message_box {

inline constexpr int kId = 515;
inline constexpr int kNo = 1210;
inline constexpr int kYes = 1230;
inline constexpr int kClose = 1159;
inline constexpr int kPicture = 1227;
inline constexpr int kTitle = 1231;
inline constexpr int kText = 1232;

extern const velta::ui::DlgTemplate kTemplate;

}  // namespace velta::res::message_box
