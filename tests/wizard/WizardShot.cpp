// wizard-shot: the main frame on the mode page ("mode"), or with a mode chosen on its device page ("deleted",
// "deep", "lost"), or on the file page after a deleted-file scan of a volume ("files [row]", the first by default), over the disks of
// VELTA_DISK_IMAGES, for scripts/screenshot. On the file page a third word acts as the user would: "thumbnails" (the
// folder of the first picture as thumbnails), "find" (Find Next for "beach"), "search" (the search dialog with its
// date and size panels), "search-types" (the search dialog's type list open, from the type named by a fourth word),
// "search-results" (a search for "*.jpg" and its results tab), "recover" (everything ticked and Recover into the
// folder named by a fourth word), "save-as" (the first file recovered on its own to the path of a fourth word),
// "save-session" (Save Session to the path of a fourth word).
// "volume-properties" and "file-properties" open the Properties of the first volume or of the first listed file, as
// their menus do. "open-image PATH" opens the disk image PATH with the open-image wizard of the deleted-file device
// page.
#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QTimer>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "app/CMainFrame.h"
#include "app/CWemApp.h"
#include "engine/model/CFileNode.h"
#include "engine/model/IFileProperties.h"
#include "platform/ui/DialogBase.h"
#include "platform/ui/WinTypes.h"
#include "platform/ui/Seams.h"
#include "views/browser/CFileListCtrl.h"
#include "views/browser/CFileSelectCtrlContainer.h"
#include "views/browser/CFileTreeCtrl.h"
#include "views/diskimage/COpenDiskImageMasterDlg.h"
#include "views/search/CSearchFileDlg.h"
#include "platform/ui/MainWindow.h"
#include "wizard/CRecoveryModeSelectController.h"
#include "wizard/CFileSelectController.h"
#include "wizard/CFileSelectPage.h"
#include "wizard/SessionCommands.h"
#include "wizard/SingleFileRecovery.h"
#include "wizard/CWizardSheet.h"
#include "wizard/DeviceContextMenu.h"

namespace {

CFileNode* FirstPicture(CFileNode* top) {
    for (CFileNode* c = top != nullptr ? top->GetFirstChild() : nullptr; c != nullptr; c = c->GetNextSibling()) {
        const char* name = c->GetProperties() != nullptr ? c->GetProperties()->GetName() : nullptr;
        const std::string n = name != nullptr ? name : "";
        if (!c->IsDirectory() && (n.ends_with(".jpg") || n.ends_with(".png"))) return c;
        if (CFileNode* below = FirstPicture(c)) return below;
    }
    return nullptr;
}

// What a person does in the modal dialog that opens next.
void InNextDialog(int delayMs, std::function<void(velta::ui::DialogBase&)> act) {
    QTimer::singleShot(delayMs, [act] {
        if (auto* d = qobject_cast<velta::ui::DialogBase*>(QApplication::activeModalWidget())) act(*d);
    });
}

void Click(QWidget& dialog, const char* text) {
    for (QAbstractButton* b : dialog.findChildren<QAbstractButton*>()) {
        if (b->text() == QString::fromLatin1(text)) b->click();
    }
}

// The folder and the Save As name a user picks, given on the command line.
class ChosenPaths : public velta::ui::IFileChooser {
public:
    explicit ChosenPaths(std::string path) : m_path(std::move(path)) {}
    std::string OpenFile(QWidget*, const std::string&, const std::string&, const std::string&) override { return {}; }
    std::string SaveFile(QWidget*, const std::string&, const std::string&, const std::string&) override { return m_path; }
    std::string BrowseForFolder(QWidget*, const std::string&, const std::string&) override { return m_path; }

private:
    std::string m_path;
};

CFileNode* FirstFile(CFileNode* top) {
    for (CFileNode* c = top != nullptr ? top->GetFirstChild() : nullptr; c != nullptr; c = c->GetNextSibling()) {
        if (!c->IsDirectory()) return c;
        if (CFileNode* below = FirstFile(c)) return below;
    }
    return nullptr;
}

void ActOnFilePage(CWizardSheet& sheet, const std::string& action, const std::string& word) {
    CFileSelectPage& page = sheet.FilePage();
    if (action == "recover" || action == "save-as" || action == "save-session") {
        velta::ui::SetFileChooser(std::make_shared<ChosenPaths>(word));
    }
    if (action == "save-session") {
        SaveSession(sheet);
        return;
    }
    if (action == "recover") {
        page.Browser().Tree()->ToggleItemCheck(page.Browser().Tree()->Model().index(0, 0));
        CFileSelectController::GetInstance()->GoNext();
        return;
    }
    if (action == "save-as") {
        CFileSelectController* controller = CFileSelectController::GetInstance();
        RecoverSingleFile(&page, page.MessageBox(), FirstFile(page.Root()), controller->GetSelectedStorageDevice(),
                          controller->GetSelectedDevice());
        return;
    }
    if (action == "thumbnails") {
        if (CFileNode* picture = FirstPicture(page.Root())) page.FileList().SelectFileNode(picture);
        page.SendCommand(CFileSelectPage::kThumbnail);
    } else if (action == "find") {
        InNextDialog(300, [](velta::ui::DialogBase& d) {
            if (auto* edit = d.findChild<QLineEdit*>()) edit->setText(QStringLiteral("beach"));
            d.SendCommand(1103);
        });
        page.SendCommand(CFileSelectPage::kFindFile);
    } else if (action == "search") {
        InNextDialog(300, [](velta::ui::DialogBase& d) {
            if (auto* edit = d.findChild<QLineEdit*>()) edit->setText(QStringLiteral("*.jpg"));
            Click(d, "Date");
            Click(d, "Size");
        });
        page.SendCommand(CFileSelectPage::kSearch);
    } else if (action == "search-types") {
        InNextDialog(300, [word](velta::ui::DialogBase& d) {
            Click(d, "Type");
            auto* search = qobject_cast<CSearchFileDlg*>(&d);
            if (search == nullptr) return;
            QComboBox& list = search->Type().List();
            const int row = list.findText(QString::fromStdString(word));
            if (row >= 0) list.setCurrentIndex(row);
            list.showPopup();
        });
        page.SendCommand(CFileSelectPage::kSearch);
    } else if (action == "search-results") {
        InNextDialog(300, [](velta::ui::DialogBase& d) {
            if (auto* edit = d.findChild<QLineEdit*>()) edit->setText(QStringLiteral("*.jpg"));
            d.SendCommand(velta::ui::IDOK);
        });
        page.SendCommand(CFileSelectPage::kSearch);
    }
}

}  // namespace

int main(int argc, char** argv) {
    setenv("FONTCONFIG_FILE", VELTA_TEST_FONTCONFIG, 0);
    QApplication app(argc, argv);
    // As the program starts: its own files wait for the source of the job.
    HoldOwnFilesUntilSource();
    CMainFrame frame;
    if (!frame.LoadFrame()) return 1;
    velta::ui::SetMainWnd(&frame);
    frame.show();
    const char* page = argc > 1 ? argv[1] : "mode";
    int mode = -1;
    const bool volumeProperties = std::strcmp(page, "volume-properties") == 0;
    const bool fileProperties = std::strcmp(page, "file-properties") == 0;
    const bool files = std::strcmp(page, "files") == 0 || fileProperties;
    const bool openImage = std::strcmp(page, "open-image") == 0 && argc > 2;
    if (std::strcmp(page, "deleted") == 0 || files || volumeProperties || openImage) mode = kModeDelete;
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
            if (argc > 3) {
                const std::string action = argv[3];
                const std::string word = argc > 4 ? argv[4] : "";
                CWizardSheet& sheet = frame.View().Sheet();
                QTimer::singleShot(500, [&sheet, action, word] { ActOnFilePage(sheet, action, word); });
            }
        } else if (openImage) {
            const std::string path = argv[2];
            InNextDialog(600, [path](velta::ui::DialogBase& d) {
                auto* wizard = qobject_cast<COpenDiskImageMasterDlg*>(&d);
                if (wizard == nullptr) return;
                wizard->Next();
                wizard->PathPage().SetPath(path);
                wizard->Next();
                wizard->Next();
            });
            QTimer::singleShot(300, devices, [devices] { devices->SendCommand(CDeviceSelectPage::kOpenImage); });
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
