// The wait box: its template id and control ids, shared by its template and CWaitingDlg.
#pragma once

#include "platform/ui/types/DlgTemplate.h"

namespace velta::res::wait_box {

inline constexpr int kId = 265;
inline constexpr int kText = 1226;

extern const velta::ui::DlgTemplate kTemplate;

}  // namespace velta::res::wait_box
