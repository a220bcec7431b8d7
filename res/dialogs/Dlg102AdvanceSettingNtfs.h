// The NTFS page of the advanced settings: template 102 and its control ids.
#pragma once

#include "platform/ui/types/DlgTemplate.h"

namespace velta::res::advance_setting_ntfs {

inline constexpr int kId = 102;
inline constexpr int kUseMft = 1025;
inline constexpr int kVolumeSize = 1150;
inline constexpr int kMftOnly = 1151;
inline constexpr int kVolumeSizeInfo = 1214;
inline constexpr int kUseMftInfo = 1215;
inline constexpr int kMftOnlyInfo = 1216;

extern const velta::ui::DlgTemplate kTemplate;

}  // namespace velta::res::advance_setting_ntfs
