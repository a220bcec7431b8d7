// The find dialog: its template id and control ids, shared by its template and CFindFileDlg.
#pragma once

#include "platform/ui/types/DlgTemplate.h"

namespace velta::res::find_file {

inline constexpr int kId = 250;
inline constexpr int kName = 1100;
inline constexpr int kMatchCase = 1101;
inline constexpr int kWholeWord = 1102;
inline constexpr int kFindNext = 1103;
inline constexpr int kClose = 1156;
inline constexpr int kTitle = 1246;
inline constexpr int kNameLabel = 1247;

extern const velta::ui::DlgTemplate kTemplate;

}  // namespace velta::res::find_file
