// The advanced settings dialog: template 298 and its control ids.
#pragma once

#include "platform/ui/types/DlgTemplate.h"

namespace velta::res::advance_setting {

inline constexpr int kId = 298;
inline constexpr int kDefault = 1156;
inline constexpr int kClose = 1159;
inline constexpr int kFatTab = 1167;
inline constexpr int kNtfsTab = 1208;
inline constexpr int kCommonTab = 1209;
inline constexpr int kRawTab = 1210;
inline constexpr int kTitle = 1244;

extern const velta::ui::DlgTemplate kTemplate;

}  // namespace velta::res::advance_setting
