// The preview-loading box: template 303 and its control ids.
#pragma once

#include "platform/ui/types/DlgTemplate.h"

namespace velta::res::preview_loading {

inline constexpr int kId = 303;
inline constexpr int kProgress = 1016;
inline constexpr int kClose = 1156;
inline constexpr int kStatus = 1162;
inline constexpr int kPercent = 1163;
inline constexpr int kRemaining = 1164;

extern const velta::ui::DlgTemplate kTemplate;

}  // namespace velta::res::preview_loading
