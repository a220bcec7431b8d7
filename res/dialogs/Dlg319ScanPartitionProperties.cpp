// The candidate partition properties template: one report list over the client area.
#include "res/dialogs/Dlg319ScanPartitionProperties.h"

namespace velta::res::scan_partition_properties {

using namespace velta::ui;

const DlgTemplate kTemplate{kId, QSize(336, 250), "MS Shell Dlg", 8, kDlgCaption | kDlgFrame | kDlgCentre,
                            {
                                {kList, CtlKind::Custom, "", QRect(7, 7, 322, 236), 0},
                            }};

}  // namespace velta::res::scan_partition_properties
