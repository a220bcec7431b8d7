// The region page: the sector band and the first and last sector (each edit carries its own spin arrows).
#include "res/dialogs/Dlg219ImageSetRegion.h"

namespace velta::res::image_region {

using namespace velta::ui;

const DlgTemplate kTemplate{kId, QSize(316, 105), "MS Shell Dlg", 8, kDlgPopup,
                            {
                                {kSelector, CtlKind::Custom, "", QRect(7, 4, 280, 35), 0},
                                {kFirst, CtlKind::Custom, "", QRect(7, 46, 110, 14), 0},
                                {kLast, CtlKind::Custom, "", QRect(177, 46, 110, 14), 0},
                                {IDC_STATIC, CtlKind::Static, "Select region on the source disk which you want to store in the Disk Image and click Next", QRect(7, 70, 290, 20), 0},
                            }};

}  // namespace velta::res::image_region
