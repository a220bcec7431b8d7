// lost-shot WHAT: the main frame in the lost-partition mode over the disks of VELTA_DISK_IMAGES, for
// scripts/screenshot. WHAT: "disks" (page 3), "partitions" (page 4 after the search), "settings" (the advanced
// settings over the deep-scan page), "scan" (page 6 after the deep scan of the NTFS partition), "recover" (the
// single-file recovery box over the file page, its copy held).
#include <QApplication>
#include <QTimer>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>

#include "app/CMainFrame.h"
#include "engine/model/CFileNode.h"
#include "engine/model/IFileProperties.h"
#include "platform/ui/MainWindow.h"
#include "storage/device/IStorageDevice.h"
#include "wizard/CAdvanceSettingMasterDlg.h"
#include "wizard/CFileSelectController.h"
#include "wizard/CFileSelectPage.h"
#include "wizard/CLostRecoveryDiskDeviceSelectController.h"
#include "wizard/CLostRecoveryPartitionDeviceSelectController.h"
#include "wizard/CLostRecoveryPartitionDeviceSelectPage.h"
#include "wizard/CLostRecoveryScanPartitionDeviceSelectController.h"
#include "wizard/CRecoveryModeSelectController.h"
#include "wizard/CWizardSheet.h"
#include "wizard/SingleFileRecovery.h"
#include "views/browser/CFileListCtrl.h"

namespace {

// A device whose reads never end, so the copy's box stays on the screen.
class HeldDevice : public IStorageDevice {
public:
    bool ReadSectors(void*, uint64_t, uint64_t) override {
        for (;;) std::this_thread::sleep_for(std::chrono::seconds(1));
    }
    uint64_t GetTotalSectors() override { return 1u << 20; }
    bool Open() override { return true; }
    bool Close() override { return true; }
};

CFileNode* FirstFile(CFileNode* node) {
    for (CFileNode* c = node != nullptr ? node->GetFirstChild() : nullptr; c != nullptr; c = c->GetNextSibling()) {
        if (!c->IsDirectory() && c->GetProperties() != nullptr && c->GetProperties()->GetFileSize() > 0) return c;
        if (CFileNode* f = FirstFile(c)) return f;
    }
    return nullptr;
}

}  // namespace

int main(int argc, char** argv) {
    setenv("FONTCONFIG_FILE", VELTA_TEST_FONTCONFIG, 0);
    if (argc < 2) return 2;
    const std::string what = argv[1];
    QApplication app(argc, argv);
    CMainFrame frame;
    if (!frame.LoadFrame()) return 1;
    velta::ui::SetMainWnd(&frame);
    frame.show();
    CWizardSheet& sheet = frame.View().Sheet();
    auto* modes = CRecoveryModeSelectController::GetInstance();
    if (what == "settings") {
        modes->SetMode(kModeComplete);
        modes->GoNext();
        QTimer::singleShot(0, [&] { RunAdvancedSettings(&sheet, true, true); });
        // Once it is up: one category open and one type unticked, to show the three states.
        QTimer::singleShot(300, [] {
            if (auto* dlg = qobject_cast<CAdvanceSettingMasterDlg*>(QApplication::activeModalWidget())) {
                CRawFileTypeTreeCtrl& tree = dlg->RawPage().Tree();
                tree.topLevelItem(0)->setExpanded(true);
                tree.ToggleItem(tree.topLevelItem(0)->child(2));
            }
        });
        const int rc = app.exec();
        velta::ui::SetMainWnd(nullptr);
        return rc;
    }
    modes->SetMode(kModeLost);
    modes->GoNext();
    if (what != "disks") {
        CDeviceSelectView& disks = sheet.LostDiskPage().DeviceView();
        for (int i = 0; i < disks.GetRowCount(); ++i)
            if (disks.GetRowData(i) != nullptr) disks.SelectRow(i);
        CLostRecoveryDiskDeviceSelectController::GetInstance()->GoNext();
    }
    if (what == "scan" || what == "recover") {
        auto* page = static_cast<CLostRecoveryPartitionDeviceSelectPage*>(sheet.Page(kPageLostPartitionSelect));
        CDeviceSelectView& rows = page->DeviceView();
        for (int i = 0; i < rows.GetRowCount(); ++i)
            if (rows.Row(i).cells[0].text.find("NTFS") != std::string::npos) rows.SelectRow(i);
        CLostRecoveryPartitionDeviceSelectController::GetInstance()->GoNext();
    }
    if (what == "recover") {
        if (sheet.CurrentIndex() == kPageLostScanPartitionSelect) CLostRecoveryScanPartitionDeviceSelectController::GetInstance()->GoNext();
        CFileNode* file = FirstFile(CFileSelectController::GetInstance()->Tree());
        if (file == nullptr) return 3;
        sheet.FilePage().FileList().SelectFileNode(file);
        static HeldDevice held;
        QTimer::singleShot(0, [&frame, file] { CopyFileToChosenPath(&frame, &held, file, "/tmp/lost-shot-recovered.bin"); });
    }
    const int rc = app.exec();
    velta::ui::SetMainWnd(nullptr);
    return rc;
}
