// The recovery progress: template 134 and its control ids.
#pragma once

#include "platform/ui/types/DlgTemplate.h"

namespace velta::res::recovering {

// Names the recovery dialog's controls for its template and for the code that updates them. The
// numbers hold for this dialog alone: 1009 is the total size here but the elapsed time in the
// deep-search dialog.
inline constexpr int kId = 134;
inline constexpr int kRecovered = 1006;
inline constexpr int kSelected = 1007;
inline constexpr int kRecoveredSize = 1008;
inline constexpr int kTotalSize = 1009;
inline constexpr int kRemaining = 1010;
inline constexpr int kElapsed = 1011;
inline constexpr int kFileName = 1012;
inline constexpr int kProgress = 1016;
inline constexpr int kExpand = 1156;
inline constexpr int kCollapse = 1167;
inline constexpr int kExtendCheck = 1174;
// The seven labels have ids of their own instead of IDC_STATIC, so code can reach each one
// separately.
inline constexpr int kRecoveredLabel = 1188;
inline constexpr int kSelectedLabel = 1189;
inline constexpr int kRecoveredSizeLabel = 1190;
inline constexpr int kTotalSizeLabel = 1191;
inline constexpr int kRemainingLabel = 1192;
inline constexpr int kElapsedLabel = 1193;
inline constexpr int kFileNameLabel = 1194;

extern const velta::ui::DlgTemplate kTemplate;

}  // namespace velta::res::recovering
