// The creation wizard's destination page of the simple route: template 217 and its control ids.
#pragma once

#include "platform/ui/types/DlgTemplate.h"

namespace velta::res::image_path {

inline constexpr int kId = 217;
inline constexpr int kPath = 1004;
inline constexpr int kBrowse = 1009;

extern const velta::ui::DlgTemplate kTemplate;

}  // namespace velta::res::image_path
