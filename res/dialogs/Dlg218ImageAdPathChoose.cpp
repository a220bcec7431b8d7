// The advanced route's destination: the image file, compression and slices.
#include "res/dialogs/Dlg218ImageAdPathChoose.h"

namespace velta::res::image_ad_path {

using namespace velta::ui;

// Lays out the advanced destination page, where each option is a check box with its combo box on
// the same row: compression at y 54, slices at y 74. The template gives the combo boxes no
// entries, so code has to fill them. The path and browse ids differ from those of page 217 (1005
// and 1003 against 1004 and 1009), so the two sets can't be swapped.
const DlgTemplate kTemplate{kId, QSize(316, 105), "MS Shell Dlg", 8, kDlgPopup,
                            {
                                {IDC_STATIC, CtlKind::Static, "Disk Image File Name:", QRect(14, 4, 120, 10), 0},
                                {kPath, CtlKind::Edit, "", QRect(14, 16, 230, 13), 0},
                                {kBrowse, CtlKind::Button, "PATH>>>", QRect(250, 14, 48, 17), kStyleOwnerDraw},
                                {IDC_STATIC, CtlKind::Static, "Settings:", QRect(14, 40, 80, 10), 0},
                                {kCompress, CtlKind::CheckBox, "Compress Disk Image File,compression level:", QRect(14, 54, 206, 12), 0},
                                {kLevel, CtlKind::ComboBox, "", QRect(226, 53, 72, 13), 0},
                                {kSplit, CtlKind::CheckBox, "Split Disk Image into slices,maximum size of a slice file:", QRect(14, 74, 206, 12), 0},
                                {kSlice, CtlKind::ComboBox, "", QRect(226, 73, 72, 13), 0},
                            }};

}  // namespace velta::res::image_ad_path
