// The FAT page of the advanced settings: template 299 and its control ids.
#pragma once

#include "platform/ui/types/DlgTemplate.h"

namespace velta::res::advance_setting_fat {

inline constexpr int kId = 299;
inline constexpr int kCheckTime = 1025;
inline constexpr int kCheckDate = 1146;
inline constexpr int kHiddenOption = 1147;
inline constexpr int kFirstCopy = 1148;
inline constexpr int kSecondCopy = 1149;
inline constexpr int kDateInfo = 1212;
inline constexpr int kCopyInfo = 1213;

extern const velta::ui::DlgTemplate kTemplate;

}  // namespace velta::res::advance_setting_fat
