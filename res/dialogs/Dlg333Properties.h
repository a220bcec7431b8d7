// The properties dialog of a found node: its template id and the report list, shared with CPropertiesDlg.
#pragma once

#include "platform/ui/types/DlgTemplate.h"

namespace velta::res::properties {

inline constexpr int kId = 333;
inline constexpr int kList = 1172;

extern const velta::ui::DlgTemplate kTemplate;

}  // namespace velta::res::properties
