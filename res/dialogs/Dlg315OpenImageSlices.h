// The open-image wizard's slice manager page: template 315 and its control ids.
#pragma once

#include "platform/ui/types/DlgTemplate.h"

namespace velta::res::open_image_slices {

inline constexpr int kId = 315;
inline constexpr int kList = 1105;
inline constexpr int kAdd = 1156;
inline constexpr int kRemove = 1167;
inline constexpr int kLocate = 1169;

extern const velta::ui::DlgTemplate kTemplate;

}  // namespace velta::res::open_image_slices
