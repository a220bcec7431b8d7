// The open-image wizard's result page: template 316.
#pragma once

#include "platform/ui/types/DlgTemplate.h"

namespace velta::res::open_image_success {

inline constexpr int kId = 316;

extern const velta::ui::DlgTemplate kTemplate;

}  // namespace velta::res::open_image_success
