// The file-state legend: its template id and control ids, shared by its template and CAttributesStates.
#pragma once

#include "platform/ui/types/DlgTemplate.h"

namespace velta::res::attributes_states {

inline constexpr int kId = 362;
inline constexpr int kClose = 1156;
inline constexpr int kTitle = 1247;
inline constexpr int kPicture = 1248;

extern const velta::ui::DlgTemplate kTemplate;

}  // namespace velta::res::attributes_states
