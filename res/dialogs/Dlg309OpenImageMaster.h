// The open-disk-image wizard's frame: template 309 and its control ids.
#pragma once

#include "platform/ui/types/DlgTemplate.h"

namespace velta::res::open_image_master {

inline constexpr int kId = 309;
inline constexpr int kCancel = 2;
inline constexpr int kBack = 1001;
inline constexpr int kNext = 1002;
inline constexpr int kClose = 1156;

extern const velta::ui::DlgTemplate kTemplate;

}  // namespace velta::res::open_image_master
