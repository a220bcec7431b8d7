// The open-image wizard's welcome page: template 310.
#pragma once

#include "platform/ui/types/DlgTemplate.h"

namespace velta::res::open_image_info {

inline constexpr int kId = 310;

extern const velta::ui::DlgTemplate kTemplate;

}  // namespace velta::res::open_image_info
