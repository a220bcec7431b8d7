// The preview dialog's template: two views, the tab strip, the hidden position bar and the two picture buttons.
#include "res/dialogs/Dlg302FilePreview.h"

namespace velta::res::file_preview {

using namespace velta::ui;

const DlgTemplate kTemplate{kId, QSize(434, 305), "MS Shell Dlg", 8, kDlgPopup,
                            {
                                {kTextView, CtlKind::Custom, "", QRect(7, 21, 410, 262), 0},
                                {kHexView, CtlKind::Custom, "", QRect(7, 21, 410, 262), kStyleHidden},
                                {kTabs, CtlKind::Custom, "", QRect(0, 0, 434, 305), 0},
                                {kPositionBar, CtlKind::Custom, "", QRect(418, 21, 10, 262), kStyleHidden},
                                {kButtonBar, CtlKind::Static, "", QRect(7, 285, 420, 17), 0},
                                {kBestFit, CtlKind::Button, "FIT", QRect(170, 287, 43, 14), kStyleOwnerDraw},
                                {kActualSize, CtlKind::Button, "ORG", QRect(215, 287, 43, 14), kStyleOwnerDraw},
                            }};

}  // namespace velta::res::file_preview
