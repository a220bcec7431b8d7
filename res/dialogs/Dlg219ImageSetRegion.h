// The creation wizard's region page: template 219 and its control ids.
#pragma once

#include "platform/ui/types/DlgTemplate.h"

namespace velta::res::image_region {

inline constexpr int kId = 219;
inline constexpr int kSelector = 1010;
inline constexpr int kFirst = 1135;
inline constexpr int kFirstSpin = 1136;
inline constexpr int kLast = 1137;
inline constexpr int kLastSpin = 1014;

extern const velta::ui::DlgTemplate kTemplate;

}  // namespace velta::res::image_region
