// The find dialog's template: the name line with its two options above Find Next and Close.
#include "res/dialogs/Dlg250FindFile.h"

namespace velta::res::find_file {

using namespace velta::ui;

// Lays out the find dialog with its options and first button under the name line. The three
// buttons have no text here and are owner-drawn, so their look comes from code. There are two ways
// to close, the IDCANCEL button and the corner button kClose, and each sends its own id, so both
// need handling. Find Next also carries the default style, and the title starts hidden.
const DlgTemplate kTemplate{kId, QSize(337, 112), "MS Shell Dlg", 8, kDlgPopup,
                            {
                                {kNameLabel, CtlKind::Static, "Find Name:", QRect(16, 36, 48, 10), kStyleCenterImage},
                                {kName, CtlKind::Edit, "", QRect(66, 34, 254, 14), 0},
                                {kMatchCase, CtlKind::CheckBox, "Match Case", QRect(66, 56, 90, 12), 0},
                                {kWholeWord, CtlKind::CheckBox, "Whole Word", QRect(166, 56, 90, 12), 0},
                                {kFindNext, CtlKind::Button, "", QRect(174, 82, 55, 21), kStyleOwnerDraw | kStyleDefault},
                                {IDCANCEL, CtlKind::Button, "", QRect(265, 82, 55, 21), kStyleOwnerDraw},
                                {kClose, CtlKind::Button, "", QRect(318, 4, 14, 13), kStyleOwnerDraw},
                                {kTitle, CtlKind::Static, "", QRect(70, 0, 197, 13), kStyleHidden | kStyleCenter | kStyleCenterImage},
                            }};

}  // namespace velta::res::find_file
