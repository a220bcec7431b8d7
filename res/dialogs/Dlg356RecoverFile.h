// The single-file recovery box: template 356 and its control ids.
#pragma once

#include "platform/ui/types/DlgTemplate.h"

namespace velta::res::recover_file {

inline constexpr int kId = 356;
inline constexpr int kPercent = 1185;
inline constexpr int kRemaining = 1186;
inline constexpr int kFileName = 1187;
inline constexpr int kProgress = 1016;

extern const velta::ui::DlgTemplate kTemplate;

}  // namespace velta::res::recover_file
