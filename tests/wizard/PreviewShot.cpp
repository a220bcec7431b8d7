// preview-shot: the main frame on the file page after a deleted-file scan of the first volume of VELTA_DISK_IMAGES,
// the listed file whose name ends in SUFFIX selected and Preview pressed; the preview opens on TAB (text, hex or
// image) when given. For scripts/screenshot.
//   preview-shot SUFFIX [TAB]
#include <QApplication>
#include <QTimer>
#include <cstdlib>
#include <cstring>
#include <string>

#include "app/CMainFrame.h"
#include "engine/model/CFileNode.h"
#include "engine/model/IFileProperties.h"
#include "platform/AsciiCase.h"
#include "platform/ui/MainWindow.h"
#include "views/browser/CFileListCtrl.h"
#include "views/preview/CFilePreViewDlg.h"
#include "wizard/CDeviceSelectPage.h"
#include "wizard/CFileSelectPage.h"
#include "wizard/CRecoveryModeSelectController.h"
#include "wizard/CWizardSheet.h"

// Walks the wizard by code to the file page, then lets two timers do the rest inside the event
// loop. The first fires once, 300 ms on, selects the file and sends the preview command; the
// second, started just before that command, waits for the preview dialog and sets its tab. The
// window then stays up until the application quits. Exit codes 2, 1 and 3 mean no suffix, no frame
// and no volume row.
int main(int argc, char** argv) {
    setenv("FONTCONFIG_FILE", VELTA_TEST_FONTCONFIG, 0);
    QApplication app(argc, argv);
    if (argc < 2) return 2;
    const std::string suffix = argv[1];
    const std::string tab = argc > 2 ? argv[2] : "";
    CMainFrame frame;
    if (!frame.LoadFrame()) return 1;
    velta::ui::SetMainWnd(&frame);
    frame.show();
    CWizardSheet& sheet = frame.View().Sheet();
    CRecoveryModeSelectController::GetInstance()->SetMode(kModeDelete);
    CRecoveryModeSelectController::GetInstance()->GoNext();
    auto* devices = static_cast<CDeviceSelectPage*>(sheet.CurrentPage());
    if (devices->DeviceView().GetRowCount() < 1) return 3;
    devices->DeviceView().SelectRow(0);
    sheet.SendCommand(CWizardSheet::kNext);
    CFileSelectPage& page = sheet.FilePage();
    QTimer::singleShot(300, &frame, [&] {
        CFileListCtrl& list = page.FileList();
        for (CFileNode* node : list.ShownNodes()) {
            const std::string name = node->GetProperties()->GetName();
            // The length check comes first: for a name shorter than the suffix the unsigned
            // difference would wrap and substr would throw. With photo.jpg and .jpg the compare
            // starts at 9 - 4 = 5.
            if (name.size() >= suffix.size() &&
                velta::EqualsIgnoringAsciiCase(std::string_view(name).substr(name.size() - suffix.size()), suffix)) {
                list.SelectFileNode(node);
                break;
            }
        }
        // Started before the command is sent, so that it can still fire if the command does not
        // return until the dialog closes.
        auto* pick = new QTimer(&frame);
        QObject::connect(pick, &QTimer::timeout, &frame, [pick, tab] {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                auto* preview = qobject_cast<CFilePreViewDlg*>(w);
                if (preview == nullptr || !preview->isVisible()) continue;
                if (tab == "text") preview->SelectTab(CFilePreViewDlg::kTabText);
                if (tab == "hex") preview->SelectTab(CFilePreViewDlg::kTabHex);
                if (tab == "image") preview->SelectTab(CFilePreViewDlg::kTabImage);
                if (tab == "hex" || tab == "text") preview->OnVScroll(velta::views::SB_PAGEDOWN);
                pick->stop();
            }
        });
        pick->start(50);
        page.SendCommand(CFileSelectPage::kPreview);
    });
    const int rc = app.exec();
    // The frame is a local of main, so the pointer to it is cleared before it is destroyed.
    velta::ui::SetMainWnd(nullptr);
    return rc;
}
