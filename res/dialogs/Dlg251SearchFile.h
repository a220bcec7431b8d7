// The search dialog and its ten panels: their template ids and control ids, shared by the templates and the
// dialog classes.
#pragma once

#include "platform/ui/types/DlgTemplate.h"

namespace velta::res::search_file {

// Gives the search dialog's frame, panels and controls the numbers by which templates and dialog
// code find each other. The control ids named here don't repeat across panels, so such an id also
// tells which panel it came from; a new one should keep that. They do overlap with other dialogs:
// 1101 is the name field here and Match Case in the find dialog.
inline constexpr int kId = 251;
inline constexpr int kClose = 1156;
inline constexpr int kTitle = 1245;

// The panel ids don't follow the stacking order (the basic panel is 257, above type at 252) and
// they skip 255, so code can't derive the order by counting up.
inline constexpr int kTypeId = 252;
inline constexpr int kDateId = 253;
inline constexpr int kSizeId = 254;
inline constexpr int kOtherId = 256;
inline constexpr int kBasicId = 257;
inline constexpr int kTypeCheckId = 258;
inline constexpr int kDateCheckId = 259;
inline constexpr int kSizeCheckId = 260;
inline constexpr int kOtherCheckId = 261;
inline constexpr int kButtonsId = 262;

// basic
inline constexpr int kName = 1101;
inline constexpr int kAutoSelect = 1102;
inline constexpr int kLocation = 1103;
inline constexpr int kNameLabel = 1233;
inline constexpr int kLocationLabel = 1234;
inline constexpr int kMoreLabel = 1235;
// the four check panels
inline constexpr int kTypeBox = 1104;
inline constexpr int kDateBox = 1106;
inline constexpr int kSizeBox = 1107;
inline constexpr int kOtherBox = 1108;
// type
inline constexpr int kTypeList = 1131;
// date
inline constexpr int kTimeKind = 1109;
inline constexpr int kInLastMonths = 1110;
inline constexpr int kInLastDays = 1111;
inline constexpr int kFromTo = 1112;
// Each end of the range is split into a date and a time field, and both must be read to get one
// moment.
inline constexpr int kFromDate = 1113;
inline constexpr int kFromTime = 1114;
inline constexpr int kToDate = 1115;
inline constexpr int kToTime = 1116;
inline constexpr int kMonths = 1118;  // the number box with its up-down
inline constexpr int kDays = 1120;
// size
inline constexpr int kSizeKind = 1117;
inline constexpr int kSizeValue = 1122;
inline constexpr int kSizeUnit = 1236;
// other
inline constexpr int kCaseSensitive = 1125;
inline constexpr int kIncludeEncrypted = 1126;

// A const at namespace scope is private to its source file unless declared extern first, so the
// file that defines these templates must include this header or the linker won't find them.
extern const velta::ui::DlgTemplate kTemplate;
extern const velta::ui::DlgTemplate kBasicTemplate;
extern const velta::ui::DlgTemplate kTypeCheckTemplate;
extern const velta::ui::DlgTemplate kDateCheckTemplate;
extern const velta::ui::DlgTemplate kSizeCheckTemplate;
extern const velta::ui::DlgTemplate kOtherCheckTemplate;
extern const velta::ui::DlgTemplate kTypeTemplate;
extern const velta::ui::DlgTemplate kDateTemplate;
extern const velta::ui::DlgTemplate kSizeTemplate;
extern const velta::ui::DlgTemplate kOtherTemplate;
extern const velta::ui::DlgTemplate kButtonsTemplate;

}  // namespace velta::res::search_file
