// The deep scan's device list: its buttons, column title and commands.
#include "wizard/CCompleteRecoveryPartitionDeviceSelectPage.h"

#include "app/controls/CTextCenterButtonPlusBlue.h"
#include "app/controls/CTextSmallIconButtonPlus.h"
#include "wizard/WizardStrings.h"
#include "wizard/CCompleteRecoveryPartitionDeviceSelectController.h"

// Gives the shared device page the deep scan's ids, texts and buttons, then routes removal and one
// extra command to the page's controller singleton. What removal does depends on the selected row:
// the previous recovery has its own call, and any other selection goes to RemoveImageEntry.
CCompleteRecoveryPartitionDeviceSelectPage::CCompleteRecoveryPartitionDeviceSelectPage(QWidget* parent)
    : CDeviceSelectPage({DevicePageKind::Complete, 50, kStrPartitionColumn, kOption, kRefresh, kDiskImage, kRecover, QPoint(-129, 8), QPoint(-215, 8)},
                        std::make_unique<CTextCenterButtonPlusBlue>(161, 162, 163, 164, kStrOption),
                        std::make_unique<CTextCenterButtonPlusBlue>(165, 166, 167, 168, kStrRefresh),
                        std::make_unique<CTextSmallIconButtonPlus>(169, 170, 171, 172, kStrDiskImage), parent) {}

void CCompleteRecoveryPartitionDeviceSelectPage::RemoveSelected() {
    auto* controller = CCompleteRecoveryPartitionDeviceSelectController::GetInstance();
    if (PreviousRowSelected()) controller->RemovePreviousRecoveryEntry();
    else controller->RemoveImageEntry();
}

bool CCompleteRecoveryPartitionDeviceSelectPage::OnCommand(int id) {
    // Handled before the base class sees it. True is returned even when the user picks no file, as
    // OpenRawImageFile reports no result.
    if (id == kOpenRawImage) {
        CCompleteRecoveryPartitionDeviceSelectController::GetInstance()->OpenRawImageFile();
        return true;
    }
    return CDeviceSelectPage::OnCommand(id);
}
