// What the wizard's window tests share: the main frame over image disks, with message boxes and help answered here.
#pragma once

#include <QTest>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

#include "app/CMainFrame.h"
#include "app/NewVersionCheck.h"
#include "platform/DiskBackend.h"
#include "platform/ui/MainWindow.h"
#include "platform/ui/Resources.h"
#include "platform/ui/Seams.h"
#include "platform/ui/UiClock.h"
#include "support/FixtureCache.h"
#include "support/TestSupport.h"
#include "wizard/CWizardSheet.h"

namespace velta::test {

class RecordingShell : public velta::ui::IShell {
public:
    bool OpenUrl(const std::string& url) override {
        urls.push_back(url);
        return true;
    }
    bool ShowItemsInFolder(const std::vector<std::string>& files) override {
        shown.insert(shown.end(), files.begin(), files.end());
        return true;
    }
    int ShowHelpTopic(int id) override {
        topics.push_back(id);
        return 1;
    }
    std::vector<std::string> urls;
    std::vector<std::string> shown;
    std::vector<int> topics;
};

// The frame made as the program makes it, over the image files given as disks.
class WizardFrameTest : public ::testing::Test {
protected:
    void StartFrame(const std::string& diskImages) {
        velta::ui::SetSkinFolderForTests(std::string(VELTA_PROGRAM_DIR) + "/info");
        folder = ScratchDir("wizard-program");
        setenv("VELTA_PROGRAM_FOLDER", folder.c_str(), 1);
        // A check recorded just now: the frame runs no new-version check.
        const auto now = EncodeUpdateRecord(velta::ui::GetLocalTime());
        WriteFileBytes(folder + "/" + kUpdateRecordName, std::string(now.begin(), now.end()));
        setenv("VELTA_DISK_IMAGES", diskImages.c_str(), 1);
        velta::SetDiskBackend(nullptr);
        shell = std::make_shared<RecordingShell>();
        velta::ui::SetShell(shell);
        velta::ui::SetMessageBoxHook([this](const velta::ui::MessageBoxRequest& r) {
            messages.push_back(r.text);
            return answer;
        });
        frame = std::make_unique<CMainFrame>();
        ASSERT_TRUE(frame->LoadFrame());
        velta::ui::SetMainWnd(frame.get());
        frame->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(frame.get()));
    }
    void TearDown() override {
        velta::ui::SetMessageBoxHook(nullptr);
        velta::ui::SetMainWnd(nullptr);
        frame.reset();
        velta::ui::SetShell(nullptr);
        velta::ui::SetSkinFolderForTests("");
        unsetenv("VELTA_DISK_IMAGES");
        unsetenv("VELTA_PROGRAM_FOLDER");
        velta::SetDiskBackend(nullptr);
    }
    CWizardSheet& Sheet() { return frame->View().Sheet(); }
    // A click of the user on a control of the sheet or of a page.
    void Click(QWidget* w) {
        ASSERT_NE(w, nullptr);
        ASSERT_TRUE(w->isVisible()) << "a hidden control cannot be clicked";
        QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, w->rect().center());
    }
    QWidget* SheetItem(int id) { return Sheet().Item(id); }
    // Deleted File Recovery of the first volume, as a user picks it, up to the file page.
    void ScanFirstVolumeForDeletedFiles() {
        Click(Find<QWidget>(&Sheet().ModePage(), 1000));
        ASSERT_GE(Sheet().DeletePage().DeviceView().GetRowCount(), 1);
        Sheet().DeletePage().DeviceView().SelectRow(0);
        Click(SheetItem(CWizardSheet::kNext));
        ASSERT_EQ(Sheet().CurrentIndex(), kPageFileSelect);
    }
    template <class T>
    T* Find(QWidget* parent, int id) {
        for (T* w : parent->findChildren<T*>()) {
            if (velta::ui::GetDlgCtrlID(w) == id) return w;
        }
        return nullptr;
    }

    std::string folder;
    std::shared_ptr<RecordingShell> shell;
    std::unique_ptr<CMainFrame> frame;
    std::vector<std::string> messages;
    int answer = velta::ui::IDOK;
};

}  // namespace velta::test
