// The creation wizard's progress page: template 221 and its control ids.
#pragma once

#include "platform/ui/types/DlgTemplate.h"

namespace velta::res::image_run {

inline constexpr int kId = 221;
inline constexpr int kProgress = 1008;
inline constexpr int kRemaining = 1015;
inline constexpr int kFreeSpace = 1132;
inline constexpr int kCurrentFile = 1139;
inline constexpr int kUnit = 1133;

extern const velta::ui::DlgTemplate kTemplate;

}  // namespace velta::res::image_run
