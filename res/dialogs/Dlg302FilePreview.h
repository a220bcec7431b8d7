// The preview dialog: template 302, its control ids and texts.
#pragma once

#include "platform/ui/types/DlgTemplate.h"

namespace velta::res::file_preview {

// Names the controls that the preview template and its dialog code must agree on, along with the
// texts that code supplies.
inline constexpr int kId = 302;
inline constexpr int kBestFit = 1156;
inline constexpr int kPositionBar = 1157;
inline constexpr int kTextView = 1158;
inline constexpr int kActualSize = 1159;
inline constexpr int kTabs = 1160;
inline constexpr int kHexView = 1161;
inline constexpr int kButtonBar = 1222;
// The template creates no control for this id or the next two.
inline constexpr int kMinimize = 1030;
inline constexpr int kMaximize = 1031;
inline constexpr int kClose = 1032;

inline constexpr const char* kTabNames[] = {"Text", "Hex", "Image"};
inline constexpr const char* kBestFitTip = "Best Fit";
inline constexpr const char* kActualSizeTip = "Actual Size";
// The leading space lets it directly follow a name: "a.txt" becomes "a.txt - File Preview".
inline constexpr const char* kTitleSuffix = " - File Preview";

extern const velta::ui::DlgTemplate kTemplate;

}  // namespace velta::res::file_preview
