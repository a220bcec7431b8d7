// The creation wizard's result page: template 334 and its control ids.
#pragma once

#include "platform/ui/types/DlgTemplate.h"

namespace velta::res::image_success {

inline constexpr int kId = 334;
inline constexpr int kPath = 1173;
inline constexpr int kOpen = 1174;
// The sectors that could not be read, when there were any.
inline constexpr int kUnreadable = 1175;

extern const velta::ui::DlgTemplate kTemplate;

}  // namespace velta::res::image_success
