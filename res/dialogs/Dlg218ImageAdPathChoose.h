// The creation wizard's destination page of the advanced route: template 218 and its control ids.
#pragma once

#include "platform/ui/types/DlgTemplate.h"

namespace velta::res::image_ad_path {

inline constexpr int kId = 218;
inline constexpr int kPath = 1005;
inline constexpr int kBrowse = 1003;
inline constexpr int kCompress = 1024;
inline constexpr int kSplit = 1025;
inline constexpr int kLevel = 1006;
inline constexpr int kSlice = 1007;

extern const velta::ui::DlgTemplate kTemplate;

}  // namespace velta::res::image_ad_path
