// The new-version dialog: its template id, control ids and its waiting text, shared with CCheckingNewVersionDlg.
#pragma once

#include "platform/ui/types/DlgTemplate.h"

namespace velta::res::checking_new_version {

inline constexpr int kId = 106;
inline constexpr int kUpgrade = 1167;
inline constexpr int kSecond = 1159;
inline constexpr int kClose = 1156;
inline constexpr int kPicture = 1250;
inline constexpr int kMessage = 1251;

inline constexpr const char* kCheckingText = "Checking the new version, please wait...";

extern const velta::ui::DlgTemplate kTemplate;

}  // namespace velta::res::checking_new_version
