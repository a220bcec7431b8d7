// The disk-image wizards' header panel: template 266 and its control ids.
#pragma once

#include "platform/ui/types/DlgTemplate.h"

namespace velta::res::image_header {

inline constexpr int kId = 266;
inline constexpr int kPicture = 1144;
inline constexpr int kTitle = 1176;

extern const velta::ui::DlgTemplate kTemplate;

}  // namespace velta::res::image_header
