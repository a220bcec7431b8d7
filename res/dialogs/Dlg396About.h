// The about box: its template id and control ids, shared by its template and CAboutProfessionalDlg.
#pragma once

#include "platform/ui/types/DlgTemplate.h"

namespace velta::res::about_box {

inline constexpr int kId = 396;
inline constexpr int kClose = 8;
inline constexpr int kProductLine = 1176;
inline constexpr int kLink = 1219;
inline constexpr int kPicture = 1220;
inline constexpr int kTitleLabel = 1243;

extern const velta::ui::DlgTemplate kTemplate;

}  // namespace velta::res::about_box
