// The RAW page of the advanced settings: template 300 and its control ids.
#pragma once

#include "platform/ui/types/DlgTemplate.h"

namespace velta::res::advance_setting_raw {

inline constexpr int kId = 300;
inline constexpr int kRawOnly = 1025;
inline constexpr int kRecoverRaw = 1152;
inline constexpr int kMaxSize = 1153;
inline constexpr int kTypeTree = 1223;

extern const velta::ui::DlgTemplate kTemplate;

}  // namespace velta::res::advance_setting_raw
