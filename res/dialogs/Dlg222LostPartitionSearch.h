// The lost-partition search progress: template 222 and its control ids.
#pragma once

#include "platform/ui/types/DlgTemplate.h"

namespace velta::res::lost_partition_search {

inline constexpr int kId = 222;
inline constexpr int kProgress = 1008;
inline constexpr int kElapsed = 1177;
inline constexpr int kRemaining = 1178;

extern const velta::ui::DlgTemplate kTemplate;

}  // namespace velta::res::lost_partition_search
