// The creation wizard's summary page: template 220 and its control ids.
#pragma once

#include "platform/ui/types/DlgTemplate.h"

namespace velta::res::image_summary {

inline constexpr int kId = 220;
inline constexpr int kSourceId = 1017;
inline constexpr int kSourceSize = 1018;
inline constexpr int kRegionSize = 1019;
inline constexpr int kRegion = 1020;
inline constexpr int kDestination = 1021;
inline constexpr int kLevel = 1022;

extern const velta::ui::DlgTemplate kTemplate;

}  // namespace velta::res::image_summary
