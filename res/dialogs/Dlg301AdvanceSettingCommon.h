// The common page of the advanced settings: template 301 and its control ids.
#pragma once

#include "platform/ui/types/DlgTemplate.h"

namespace velta::res::advance_setting_common {

inline constexpr int kId = 301;
inline constexpr int kPartitionTables = 1025;
inline constexpr int kBootRecords = 1154;
inline constexpr int kExtensiveSearch = 1155;
inline constexpr int kInfo = 1211;

extern const velta::ui::DlgTemplate kTemplate;

}  // namespace velta::res::advance_setting_common
