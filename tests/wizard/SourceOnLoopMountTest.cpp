// A card image presented as a disk while its volume is also mounted through a loop device, as a user who looked
// inside it has it: Recover into the mount, Recover one file into it and a disk image into it each meet the
// caution or the refusal before anything is written, and the deleted files come back whole afterwards.
#include <algorithm>
#include <filesystem>
#include <memory>

#include "WizardTestSupport.h"
#include <QApplication>
#include <QTimer>

#include "app/dialogs/CMessageBoxDlg.h"
#include "app/dialogs/CNewFileSaveDlg.h"
#include "platform/ui/Resources.h"
#include "platform/ui/Seams.h"
#include "storage/device/DeviceListItem.h"
#include "support/FixtureCache.h"
#include "support/LoopMount.h"
#include "support/ParamName.h"
#include "views/browser/CFileSelectCtrlContainer.h"
#include "views/browser/CFileTreeCtrl.h"
#include "views/diskimage/ImageSourceGuard.h"
#include "wizard/CFileSelectController.h"
#include "wizard/CFileSelectPage.h"
#include "wizard/SingleFileRecovery.h"
#include "wizard/WizardStrings.h"

namespace fs = std::filesystem;
using namespace velta::test;

namespace {

class FolderAndNameChooser : public velta::ui::IFileChooser {
public:
    std::string OpenFile(QWidget*, const std::string&, const std::string&, const std::string&) override { return {}; }
    std::string SaveFile(QWidget*, const std::string&, const std::string&, const std::string&) override { return saveAs; }
    std::string BrowseForFolder(QWidget*, const std::string&, const std::string&) override { return folder; }
    std::string folder, saveAs;
};

struct Mounting {
    const char* name;
    const char* layout;   // the fixture's argument
    const char* options;  // losetup's
    const char* volume;   // the mounted volume after the loop device's name
};

const Mounting kMountings[] = {
    {"LoopOverTheCard", "", "", ""},
    {"LoopAtThePartitionsOffset", "partitioned", "-o 1048576", ""},
    {"PartitionOfAPartitionedLoop", "partitioned", "-P", "p1"},
};

class SourceOnLoopMount : public WizardFrameTest, public ::testing::WithParamInterface<Mounting> {
protected:
    void TearDown() override {
        velta::ui::SetFileChooser(nullptr);
        WizardFrameTest::TearDown();
    }
};

// Presses key on the next message box the window shows, as a user at the keyboard does, and keeps its text.
void PressOnNextBox(Qt::Key key, std::vector<std::string>& shown) {
    auto* timer = new QTimer;
    QObject::connect(timer, &QTimer::timeout, [timer, key, &shown] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* box = qobject_cast<CMessageBoxDlg*>(w);
            if (box == nullptr || !box->isVisible()) continue;
            timer->stop();
            timer->deleteLater();
            shown.push_back(box->m_text);
            QWidget* focus = QApplication::focusWidget();
            QTest::keyClick(focus != nullptr && focus->window() == box ? focus : box, key);
            return;
        }
    });
    timer->start(10);
}

std::vector<std::string> Listing(const std::string& folder) {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(folder)) out.push_back(e.path().filename().string());
    return out;
}

}  // namespace

TEST_P(SourceOnLoopMount, EveryJobIsCautionedOrRefusedBeforeItWritesAndTheFilesStayWhole) {
    if (::geteuid() != 0) GTEST_SKIP() << "loop devices and kernel mounts need root";
    const Mounting& m = GetParam();
    std::string why;
    const std::string fixture = CachedFixture("make-deleted-ext2-card.sh", m.layout,
                                              std::string("deleted-ext2-") + (*m.layout != 0 ? "disk" : "card") + ".img", why);
    ASSERT_FALSE(fixture.empty()) << why;
    const std::string dir = ScratchDir("SourceOnLoopMount");
    const std::string image = dir + "/card.img";
    fs::copy_file(fixture, image);
    LoopMount mount(image, m.options, m.volume, dir + "/mnt");
    if (!mount.why.empty()) GTEST_SKIP() << mount.why;

    ASSERT_NO_FATAL_FAILURE(StartFrame(image));
    auto chooser = std::make_shared<FolderAndNameChooser>();
    velta::ui::SetFileChooser(chooser);
    ASSERT_NO_FATAL_FAILURE(ScanFirstVolumeForDeletedFiles());
    CFileSelectPage& page = Sheet().FilePage();
    chooser->folder = mount.mountPoint;
    chooser->saveAs = mount.mountPoint + "/photo.jpg";
    page.Browser().Tree()->ToggleItemCheck(page.Browser().Tree()->Model().index(0, 0));
    CFileNode* file = page.Root() != nullptr ? page.Root()->GetFirstChild() : nullptr;
    while (file != nullptr && file->IsDirectory()) file = file->GetFirstChild();
    ASSERT_NE(file, nullptr);
    CFileSelectController* controller = CFileSelectController::GetInstance();

    // The caution shown for real, answered by Enter (the second press of a user who typed the folder and pressed
    // Enter in the chooser): it is No, and nothing is written.
    velta::ui::SetMessageBoxHook(nullptr);
    std::vector<std::string> pressed;
    PressOnNextBox(Qt::Key_Return, pressed);
    Click(SheetItem(CWizardSheet::kNext));
    EXPECT_EQ(pressed, std::vector<std::string>{velta::ui::LoadStr(kStrSaveOnSourceCaution)}) << "Enter on Recover";
    PressOnNextBox(Qt::Key_Return, pressed);
    RecoverSingleFile(frame.get(), page.MessageBox(), file, controller->GetSelectedStorageDevice(),
                      controller->GetSelectedDevice());
    EXPECT_EQ(pressed.size(), 2u);
    EXPECT_EQ(pressed.back(), velta::ui::LoadStr(kStrSaveOnSourceDriveCaution)) << "Enter on Recover one file";
    EXPECT_EQ(Listing(mount.mountPoint), std::vector<std::string>{"lost+found"}) << "Enter wrote nothing";
    velta::ui::SetMessageBoxHook([this](const velta::ui::MessageBoxRequest& r) {
        messages.push_back(r.text);
        return answer;
    });

    // The user says No to each caution.
    answer = velta::ui::IDCANCEL;
    Click(SheetItem(CWizardSheet::kNext));
    EXPECT_EQ(messages, std::vector<std::string>{velta::ui::LoadStr(kStrSaveOnSourceCaution)}) << "Recover";

    messages.clear();
    RecoverSingleFile(frame.get(), page.MessageBox(), file, controller->GetSelectedStorageDevice(),
                      controller->GetSelectedDevice());
    EXPECT_EQ(messages, std::vector<std::string>{velta::ui::LoadStr(kStrSaveOnSourceDriveCaution)}) << "Recover one file";

    DeviceListItem entry;
    ASSERT_TRUE(SourceEntryOf(controller->GetSelectedDevice(), entry));
    EXPECT_NE(ImageDestinationRefusal(entry, mount.mountPoint + "/card.edi"), "") << "a disk image of the volume";
    EXPECT_EQ(Listing(mount.mountPoint), std::vector<std::string>{"lost+found"}) << "nothing written on the mount";

    // Afterwards, with the mount gone, the ten deleted files come back whole.
    mount.Release();
    const std::string out = dir + "/after";
    const std::string source = *m.layout != 0 ? image + "@2048" : image;
    ASSERT_EQ(RunShell("'" + ProbePath() + "' recover '" + source + "' '" + out + "' --deleted >/dev/null 2>&1"), 0);
    std::vector<std::string> got;
    for (const auto& [path, hash] : Sha256Tree(out)) got.push_back(hash);
    std::sort(got.begin(), got.end());
    std::vector<std::string> want;
    for (const std::vector<std::string>& row : ReadManifest(fixture + ".manifest")) want.push_back(row.at(2));
    std::sort(want.begin(), want.end());
    ASSERT_EQ(want.size(), 10u);
    EXPECT_EQ(got, want) << "10 of 10 byte-exact";
}

INSTANTIATE_TEST_SUITE_P(Mountings, SourceOnLoopMount, ::testing::ValuesIn(kMountings), ParamName());
