// wizard-shot: the main frame on the mode page ("mode"), or with a mode chosen on its device page ("deleted",
// "deep", "lost"), or on the file page after a deleted-file scan of a volume ("files [row]", the first by default), over the disks of
// VELTA_DISK_IMAGES, for scripts/screenshot. "volume-properties" and "file-properties" open the Properties of the
// first volume or of the first listed file, as their menus do.
#include <QApplication>
#include <QTimer>
#include <cstdlib>
#include <cstring>

#include "app/CMainFrame.h"
#include "platform/ui/MainWindow.h"
#include "wizard/CRecoveryModeSelectController.h"
#include "wizard/CFileSelectPage.h"
#include "wizard/CWizardSheet.h"
#include "wizard/DeviceContextMenu.h"

int main(int argc, char** argv) {
    setenv("FONTCONFIG_FILE", VELTA_TEST_FONTCONFIG, 0);
    QApplication app(argc, argv);
    CMainFrame frame;
    if (!frame.LoadFrame()) return 1;
    velta::ui::SetMainWnd(&frame);
    frame.show();
    const char* page = argc > 1 ? argv[1] : "mode";
    int mode = -1;
    const bool volumeProperties = std::strcmp(page, "volume-properties") == 0;
    const bool fileProperties = std::strcmp(page, "file-properties") == 0;
    const bool files = std::strcmp(page, "files") == 0 || fileProperties;
    if (std::strcmp(page, "deleted") == 0 || files || volumeProperties) mode = kModeDelete;
    if (std::strcmp(page, "deep") == 0) mode = kModeComplete;
    if (std::strcmp(page, "lost") == 0) mode = kModeLost;
    if (mode >= 0) {
        CRecoveryModeSelectController::GetInstance()->SetMode(mode);
        CRecoveryModeSelectController::GetInstance()->GoNext();
        CDeviceSelectPage* devices = static_cast<CDeviceSelectPage*>(frame.View().Sheet().CurrentPage());
        const int row = argc > 2 ? std::atoi(argv[2]) : 0;
        if (files && row >= 0 && devices->DeviceView().GetRowCount() > row) {
            devices->DeviceView().SelectRow(row);
            frame.View().Sheet().SendCommand(CWizardSheet::kNext);
        } else if (volumeProperties && devices->DeviceView().GetRowCount() > 0) {
            devices->DeviceView().SelectRow(0);
            QTimer::singleShot(300, devices, [devices] { devices->SendCommand(kDevicePropertiesCommand); });
        } else if (devices->DeviceView().GetRowCount() > 1) {
            devices->DeviceView().SelectRow(1);
        }
        if (fileProperties) {
            CWizardPage* filePage = frame.View().Sheet().CurrentPage();
            QTimer::singleShot(300, filePage, [filePage] { filePage->SendCommand(CFileSelectPage::kMenuFileProperties); });
        }
    }
    const int rc = app.exec();
    velta::ui::SetMainWnd(nullptr);
    return rc;
}
