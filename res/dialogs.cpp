// Every dialog template of the program in dialog units, as the windows' designs lay them out.
#include "res/Dialogs.h"

namespace velta::res {
namespace {

using velta::ui::CtlKind;
using velta::ui::DlgTemplate;
using velta::ui::kDlgFrame;
using velta::ui::kDlgPopup;
using velta::ui::kStyleBitmap;
using velta::ui::kStyleCenter;
using velta::ui::kStyleCenterImage;
using velta::ui::kStyleHidden;
using velta::ui::kStyleNotify;
using velta::ui::kStyleOwnerDraw;

// Holds four dialog layouts as constant data and picks one by its resource id. Each template gives
// its id, size, font, style and then its controls, whose rectangles are measured within the
// dialog. The owner-drawn buttons have empty captions here, and the two fixed texts of the about
// box share the id -1, so that id cannot single out a control. This blank template is the answer
// for ids that match none of the four.
const DlgTemplate kEmpty{};

// The common dialog base's default.
const DlgTemplate k105{105, QSize(186, 95), "MS Shell Dlg", 8, kDlgPopup, {}};

// The wait box.
const DlgTemplate k265{265, QSize(206, 43), "MS Shell Dlg", 8, kDlgPopup | kDlgFrame,
                       {
                           {1226, CtlKind::Static, "", QRect(14, 16, 178, 12), kStyleCenter},
                       }};

// The about box.
const DlgTemplate k396{396, QSize(323, 154), "MS Shell Dlg", 8, kDlgPopup,
                       {
                           {1, CtlKind::Button, "", QRect(130, 122, 63, 24), kStyleOwnerDraw},
                           {8, CtlKind::Button, "", QRect(302, 2, 14, 13), kStyleOwnerDraw},
                           {1220, CtlKind::Static, "", QRect(14, 30, 43, 39), kStyleBitmap | kStyleHidden},
                           {1243, CtlKind::Static, "", QRect(93, 0, 136, 17), kStyleCenter | kStyleCenterImage | kStyleHidden},
                           {1176, CtlKind::Static, "", QRect(23, 37, 260, 14), 0},
                           {-1, CtlKind::Static, "For the latest product information, please visit:", QRect(35, 61, 260, 10), 0},
                           {1219, CtlKind::Static, "", QRect(35, 76, 250, 10), kStyleNotify},
                           {-1, CtlKind::Static, "Velta Recovery never writes to the drive it recovers from.",
                            QRect(37, 125, 249, 10), kStyleCenter},
                       }};

// The message box: the four buttons keep these places unless the mask shows one of them or a pair.
const DlgTemplate k515{515, QSize(296, 154), "MS Shell Dlg", 8, kDlgPopup,
                       {
                           {1, CtlKind::Button, "", QRect(14, 124, 63, 24), kStyleOwnerDraw},
                           {1230, CtlKind::Button, "", QRect(84, 124, 63, 24), kStyleOwnerDraw},
                           {1210, CtlKind::Button, "", QRect(154, 124, 63, 24), kStyleOwnerDraw},
                           {2, CtlKind::Button, "", QRect(224, 124, 63, 24), kStyleOwnerDraw},
                           {1159, CtlKind::Button, "", QRect(276, 4, 14, 13), kStyleOwnerDraw},
                           {1227, CtlKind::Static, "", QRect(20, 54, 32, 30), kStyleBitmap},
                           {1231, CtlKind::Static, "", QRect(20, 37, 243, 18), 0},
                           {1232, CtlKind::Static, "", QRect(72, 63, 211, 70), 0},
                       }};

// A new template above needs its address added here, or the lookup will not find it. Order affects
// only how soon a row is reached, as the four ids differ.
const DlgTemplate* const kAll[] = {&k105, &k265, &k396, &k515};

}  // namespace

// Compares ids row by row: 265 fails against k105, matches k265 on the second pass and returns
// that object, while 102 matches none of the four and ends at the blank template. The result
// refers to static data, so it outlives the call.
const DlgTemplate& DialogTemplate(int id) {
    for (const DlgTemplate* t : kAll) {
        if (t->id == id) return *t;
    }
    // Returning a static object rather than a local one keeps the reference valid after a miss.
    return kEmpty;
}

}  // namespace velta::res
