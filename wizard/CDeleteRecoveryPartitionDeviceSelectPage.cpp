// The deleted-file recovery's volume list: its buttons, column title and commands.
#include "wizard/CDeleteRecoveryPartitionDeviceSelectPage.h"

#include "app/controls/CTextCenterButtonPlusBlue.h"
#include "app/controls/CTextSmallIconButtonPlus.h"
#include "wizard/WizardStrings.h"

// Hands the shared device page its setup and three skinned buttons; no command is handled here.
// The Delete kind makes the base hide the option button at layout, so refresh can share its
// position at (48, 5) without the two overlapping.
CDeleteRecoveryPartitionDeviceSelectPage::CDeleteRecoveryPartitionDeviceSelectPage(QWidget* parent)
    : CDeviceSelectPage({DevicePageKind::Delete, 16, kStrPartitionColumn, kOption, kRefresh, kDiskImage, kRecover, QPoint(48, 5), QPoint(48, 5)},
                        std::make_unique<CTextCenterButtonPlusBlue>(161, 162, 163, 164, kStrOption),
                        std::make_unique<CTextCenterButtonPlusBlue>(165, 166, 167, 168, kStrRefresh),
                        std::make_unique<CTextSmallIconButtonPlus>(169, 170, 171, 172, kStrDiskImage), parent) {}
