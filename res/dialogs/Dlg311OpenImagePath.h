// The open-image wizard's path page: template 311 and its control ids.
#pragma once

#include "platform/ui/types/DlgTemplate.h"

namespace velta::res::open_image_path {

inline constexpr int kId = 311;
inline constexpr int kPath = 1166;
inline constexpr int kBrowse = 1009;

extern const velta::ui::DlgTemplate kTemplate;

}  // namespace velta::res::open_image_path
