// The disk-image creation wizard's frame: template 215 and its control ids.
#pragma once

#include "platform/ui/types/DlgTemplate.h"

namespace velta::res::image_master {

inline constexpr int kId = 215;
inline constexpr int kCancel = 1000;
inline constexpr int kBack = 1001;
inline constexpr int kNext = 1002;
inline constexpr int kClose = 1156;

extern const velta::ui::DlgTemplate kTemplate;

}  // namespace velta::res::image_master
