// The save-result dialog: template 525 and its control ids.
#pragma once

#include "platform/ui/types/DlgTemplate.h"

namespace velta::res::save_result {

inline constexpr int kId = 525;
inline constexpr int kLink = 1175;
inline constexpr int kCount = 1176;
inline constexpr int kSentence = 1184;
inline constexpr int kSavedIn = 1252;
inline constexpr int kOk = 1253;
inline constexpr int kClose = 1254;
inline constexpr int kTitle = 1255;
inline constexpr int kPicture = 1256;
inline constexpr int kFailures = 1257;  // how many failed and why, shown only when some did

extern const velta::ui::DlgTemplate kTemplate;

}  // namespace velta::res::save_result
