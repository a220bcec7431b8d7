// The deep-search progress: template 129 and its control ids.
#pragma once

#include "platform/ui/types/DlgTemplate.h"

namespace velta::res::intelligent_search {

inline constexpr int kId = 129;
inline constexpr int kProgress = 1000;
// The counter values, in the order of the search's counters.
inline constexpr int kCounterValues[8] = {1001, 1002, 1003, 1004, 1008, 1007, 1005, 1006};
inline constexpr int kCounterLabels[8] = {1196, 1197, 1198, 1199, 1200, 1201, 1202, 1203};
inline constexpr int kElapsed = 1009;
inline constexpr int kRemaining = 1010;
inline constexpr int kHiddenStatic = 1012;
inline constexpr int kExpand = 1156;
inline constexpr int kCollapse = 1167;
inline constexpr int kExtendCheck = 1174;

extern const velta::ui::DlgTemplate kTemplate;

}  // namespace velta::res::intelligent_search
