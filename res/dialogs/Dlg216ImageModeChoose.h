// The creation wizard's welcome page: template 216 and its control ids.
#pragma once

#include "platform/ui/types/DlgTemplate.h"

namespace velta::res::image_mode {

inline constexpr int kId = 216;
inline constexpr int kAdvanced = 1001;
inline constexpr int kSource = 1002;

extern const velta::ui::DlgTemplate kTemplate;

}  // namespace velta::res::image_mode
