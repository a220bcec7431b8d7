// The directory-build progress templates: step text, bar, elapsed time and Cancel; the preview's has no Cancel.
#include "res/dialogs/Dlg135BuildDirectory.h"

namespace velta::res::build_directory {

using namespace velta::ui;

namespace {

// Builds both progress templates from one control list, so the build and the preview keep the same
// ids and positions. Only the template id, the first step text and the style added to Cancel
// differ. The lists are vectors filled at program start, so a static initialiser in another source
// file can't count on them being ready.
std::vector<CtlTemplate> Controls(const char* stepText, uint32_t cancelStyle) {
    return {
        {IDCANCEL, CtlKind::Button, "Cancel", QRect(129, 113, 59, 22), kStyleOwnerDraw | cancelStyle},
        {kProgress, CtlKind::Progress, "", QRect(20, 68, 298, 14), 0},
        {kStepText, CtlKind::Static, stepText, QRect(24, 49, 184, 8), 0},
        {IDC_STATIC, CtlKind::Static, "Elapsed Time:", QRect(107, 95, 56, 8), 0},
        {kElapsed, CtlKind::Static, "00:00:00", QRect(167, 96, 60, 8), 0},
        {kRemainingLabel, CtlKind::Static, "Remaining Time:", QRect(30, 96, 56, 8), kStyleHidden},
        {kRemaining, CtlKind::Static, "00:00:00", QRect(88, 96, 40, 8), kStyleHidden},
        {kHiddenCheck, CtlKind::CheckBox, "Check1", QRect(280, 20, 39, 10), kStyleHidden},
    };
}

}  // namespace

const DlgTemplate kTemplate{kId, QSize(338, 140), "MS Shell Dlg", 8, kDlgPopup, Controls("Static", 0)};
// Cancel stays in the list under IDCANCEL with its rectangle; the added style just starts it
// hidden.
const DlgTemplate kPreviewTemplate{kPreviewId, QSize(338, 140), "MS Shell Dlg", 8, kDlgPopup,
                                   Controls("Formatted files, ", kStyleHidden)};

}  // namespace velta::res::build_directory
