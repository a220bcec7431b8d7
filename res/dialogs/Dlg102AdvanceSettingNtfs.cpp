// The NTFS page template: how the volume size is found and which MFT records are read.
#include "res/dialogs/Dlg102AdvanceSettingNtfs.h"

namespace velta::res::advance_setting_ntfs {

using namespace velta::ui;

// Lays out three check boxes in rows 16 units apart, at y = 10, 26 and 42, each paired with a
// bitmap control at the same y. The bitmaps span x = 8 to 20, leaving 4 units before the boxes at
// 24. Move both controls of a row together to keep them aligned.
const DlgTemplate kTemplate{kId, QSize(220, 228), "MS Shell Dlg", 8, kDlgPopup,
                            {
                                {kVolumeSize, CtlKind::CheckBox, "Use NTFS files for volume size detection", QRect(24, 10, 186, 10), 0},
                                {kUseMft, CtlKind::CheckBox, "Use $MFT file", QRect(24, 26, 186, 10), 0},
                                {kMftOnly, CtlKind::CheckBox, "Show files that belong to $MFT only", QRect(24, 42, 186, 10), 0},
                                {kVolumeSizeInfo, CtlKind::Static, "", QRect(8, 10, 12, 12), kStyleBitmap},
                                {kUseMftInfo, CtlKind::Static, "", QRect(8, 26, 12, 12), kStyleBitmap},
                                {kMftOnlyInfo, CtlKind::Static, "", QRect(8, 42, 12, 12), kStyleBitmap},
                            }};

}  // namespace velta::res::advance_setting_ntfs
