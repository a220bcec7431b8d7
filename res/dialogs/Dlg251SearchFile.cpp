// The search dialog's frame and the templates of its panels, which it stacks from top to bottom.
#include "res/dialogs/Dlg251SearchFile.h"

namespace velta::res::search_file {

using namespace velta::ui;

// Describes the search dialog as a nearly bare frame and ten separate panel templates, so that
// sections can be stacked and left out independently. The basic panel, the four check panels and
// the buttons take 85 + 4 * 15 + 34 = 179 units, which fits the frame's 224. With the type, date,
// size and other panels as well the sum is 332, so the template height can't hold everything at
// once. The widest panels are 219 units, 20 less than the frame. A control's position counts from
// its own panel, not from the frame.
const DlgTemplate kTemplate{kId, QSize(239, 224), "MS Shell Dlg", 8, kDlgPopup,
                            {
                                {kClose, CtlKind::Button, "", QRect(220, 4, 14, 13), kStyleOwnerDraw},
                                {kTitle, CtlKind::Static, "", QRect(53, 0, 132, 13), kStyleHidden | kStyleCenter | kStyleCenterImage},
                            }};

// The last label ends at y 85, exactly the panel's height, so that whatever is stacked next
// follows directly as the list of additional parameters. A control added below it needs a taller
// panel.
const DlgTemplate kBasicTemplate{kBasicId, QSize(219, 85), "MS Shell Dlg", 8, kDlgPopup,
                                 {
                                     {kNameLabel, CtlKind::Static, "File Name, part of file name or file mask:", QRect(4, 3, 210, 10), 0},
                                     {kName, CtlKind::Edit, "", QRect(4, 14, 210, 14), 0},
                                     {kAutoSelect, CtlKind::CheckBox, "Auto select files", QRect(4, 32, 150, 11), 0},
                                     {kLocationLabel, CtlKind::Static, "Search location:", QRect(4, 46, 150, 10), 0},
                                     {kLocation, CtlKind::ComboBox, "", QRect(4, 57, 210, 14), 0},
                                     {kMoreLabel, CtlKind::Static, "Additional Search Parameters:", QRect(4, 75, 210, 10), 0},
                                 }};

// Each check box is a panel of its own, so its detail panel can be placed between it and the next
// check box. The boxes start at x 4 and the details at x 14, which shows by indent what belongs to
// which box.
const DlgTemplate kTypeCheckTemplate{kTypeCheckId, QSize(187, 15), "MS Shell Dlg", 8, kDlgPopup,
                                     {{kTypeBox, CtlKind::CheckBox, "Type", QRect(4, 2, 150, 11), 0}}};
const DlgTemplate kDateCheckTemplate{kDateCheckId, QSize(187, 15), "MS Shell Dlg", 8, kDlgPopup,
                                     {{kDateBox, CtlKind::CheckBox, "Date", QRect(4, 2, 150, 11), 0}}};
const DlgTemplate kSizeCheckTemplate{kSizeCheckId, QSize(187, 15), "MS Shell Dlg", 8, kDlgPopup,
                                     {{kSizeBox, CtlKind::CheckBox, "Size", QRect(4, 2, 150, 11), 0}}};
const DlgTemplate kOtherCheckTemplate{kOtherCheckId, QSize(187, 15), "MS Shell Dlg", 8, kDlgPopup,
                                      {{kOtherBox, CtlKind::CheckBox, "Other Parameters:", QRect(4, 2, 150, 11), 0}}};

// The list has no entries in the template, so code must fill it before a type can be chosen.
const DlgTemplate kTypeTemplate{kTypeId, QSize(219, 19), "MS Shell Dlg", 8, kDlgPopup,
                                {{kTypeList, CtlKind::ComboBox, "", QRect(14, 2, 200, 14), 0}}};

// Three radio buttons offer the ways to limit the date, each with its fields to the right. Two of
// them read "in last", so only their ids tell months from days. The "up to" row at y 71 has no
// button because it completes the range that kFromTo begins at y 55. The template selects none of
// the three, and it gives the Custom fields just an id and a rectangle.
const DlgTemplate kDateTemplate{kDateId, QSize(219, 90), "MS Shell Dlg", 8, kDlgPopup,
                                {
                                    {kTimeKind, CtlKind::ComboBox, "", QRect(14, 2, 90, 14), 0},
                                    {kInLastMonths, CtlKind::RadioButton, "in last", QRect(14, 21, 44, 11), 0},
                                    {kMonths, CtlKind::Custom, "", QRect(60, 20, 44, 13), 0},
                                    {IDC_STATIC, CtlKind::Static, "month.", QRect(108, 22, 50, 10), 0},
                                    {kInLastDays, CtlKind::RadioButton, "in last", QRect(14, 38, 44, 11), 0},
                                    {kDays, CtlKind::Custom, "", QRect(60, 37, 44, 13), 0},
                                    {IDC_STATIC, CtlKind::Static, "days.", QRect(108, 39, 50, 10), 0},
                                    {kFromTo, CtlKind::RadioButton, "from", QRect(14, 55, 44, 11), 0},
                                    {kFromDate, CtlKind::Custom, "", QRect(60, 54, 74, 13), 0},
                                    {kFromTime, CtlKind::Custom, "", QRect(138, 54, 60, 13), 0},
                                    {IDC_STATIC, CtlKind::Static, "up to", QRect(24, 73, 34, 10), 0},
                                    {kToDate, CtlKind::Custom, "", QRect(60, 71, 74, 13), 0},
                                    {kToTime, CtlKind::Custom, "", QRect(138, 71, 60, 13), 0},
                                }};

// The unit is a fixed text, so the user reads the number as KB, and comparing it with a size in
// bytes needs a conversion. The combo box fills the panel to its last unit (1 + 14 = 15).
const DlgTemplate kSizeTemplate{kSizeId, QSize(219, 15), "MS Shell Dlg", 8, kDlgPopup,
                                {
                                    {kSizeKind, CtlKind::ComboBox, "", QRect(14, 1, 70, 14), 0},
                                    {kSizeValue, CtlKind::Custom, "", QRect(90, 1, 80, 13), 0},
                                    {kSizeUnit, CtlKind::Static, "KB", QRect(174, 3, 20, 10), 0},
                                }};

// The two rows end at y 27 of 29, so a third option needs a taller panel as well as a new id.
const DlgTemplate kOtherTemplate{kOtherId, QSize(219, 29), "MS Shell Dlg", 8, kDlgPopup,
                                 {
                                     {kCaseSensitive, CtlKind::CheckBox, "Case sensitive", QRect(14, 2, 150, 11), 0},
                                     {kIncludeEncrypted, CtlKind::CheckBox, "Include encrypted files", QRect(14, 16, 150, 11), 0},
                                 }};

// The buttons form a separate panel so that they can sit below whichever sections are shown. They
// use the standard IDOK and IDCANCEL, and their captions are left empty for the owner-draw code.
const DlgTemplate kButtonsTemplate{kButtonsId, QSize(212, 34), "MS Shell Dlg", 8, kDlgPopup,
                                   {
                                       {IDOK, CtlKind::Button, "", QRect(62, 7, 55, 21), kStyleOwnerDraw | kStyleDefault},
                                       {IDCANCEL, CtlKind::Button, "", QRect(134, 7, 55, 21), kStyleOwnerDraw},
                                   }};

}  // namespace velta::res::search_file
