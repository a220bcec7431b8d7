// The common dialog base's default template id, for a CSearchSuperDlg made without one.
#pragma once

#include "platform/ui/types/DlgTemplate.h"

namespace velta::res::search_super {

inline constexpr int kId = 105;

extern const velta::ui::DlgTemplate kTemplate;

}  // namespace velta::res::search_super
