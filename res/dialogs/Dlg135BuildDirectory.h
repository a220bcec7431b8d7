// The directory-build progress: its two templates (the build, and the text preview's) and their control ids.
#pragma once

#include "platform/ui/types/DlgTemplate.h"

namespace velta::res::build_directory {

inline constexpr int kId = 135;
inline constexpr int kPreviewId = 398;
inline constexpr int kProgress = 1014;
inline constexpr int kStepText = 1015;
inline constexpr int kRemainingLabel = 1170;
inline constexpr int kHiddenCheck = 1171;
inline constexpr int kRemaining = 1195;
inline constexpr int kElapsed = 1204;

extern const velta::ui::DlgTemplate kTemplate;
extern const velta::ui::DlgTemplate kPreviewTemplate;

}  // namespace velta::res::build_directory
