// The RTF window: template 305 and its one control.
#pragma once

#include "platform/ui/types/DlgTemplate.h"

namespace velta::res::preview_rtf {

inline constexpr int kId = 305;
inline constexpr int kRichEdit = 1165;

extern const velta::ui::DlgTemplate kTemplate;

}  // namespace velta::res::preview_rtf
