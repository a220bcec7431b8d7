// The toolkit's own files while the program's Save As and folder chooser are used: with HOME and TMPDIR on the
// volume being recovered and no runtime folder, nothing of Qt's lands in either.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFileDialog>
#include <QTimer>
#include <cstdlib>
#include <filesystem>
#include <functional>

#include "platform/ProgramFolder.h"
#include "platform/ui/Seams.h"
#include "platform/ui/ToolkitFiles.h"
#include "support/TestSupport.h"

namespace fs = std::filesystem;
using namespace velta::ui;

namespace {

// Picks path in the Qt box the program opens next and presses its accept button.
void AcceptNextDialogWith(const std::string& path) {
    QTimer::singleShot(0, [path] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (dialog == nullptr) return ADD_FAILURE() << "no file dialog";
        dialog->selectFile(QString::fromStdString(path));
        QMetaObject::invokeMethod(dialog, "accept");
    });
}

std::vector<std::string> Entries(const std::string& dir) {
    std::vector<std::string> out;
    for (const auto& e : fs::recursive_directory_iterator(dir)) out.push_back(e.path().string());
    return out;
}

TEST(ToolkitFiles, TheFileDialogsWriteNothingIntoHomeOrTmp) {
    const std::string work = velta::test::ScratchDir("toolkit-files");
    const std::string home = work + "/home", tmp = work + "/tmp", elsewhere = work + "/elsewhere";
    for (const std::string& d : {home, tmp, elsewhere}) fs::create_directories(d);
    const std::string oldHome = std::getenv("HOME") != nullptr ? std::getenv("HOME") : "";
    setenv("HOME", home.c_str(), 1);
    setenv("TMPDIR", tmp.c_str(), 1);
    unsetenv("XDG_RUNTIME_DIR");
    unsetenv("XDG_CONFIG_HOME");
    unsetenv("XDG_CACHE_HOME");

    const std::string folder = KeepToolkitFilesOffDisks();
    ASSERT_FALSE(folder.empty()) << "no memory file system for the toolkit's files";
    AcceptNextDialogWith(elsewhere + "/photo.jpg");
    EXPECT_EQ(GetFileChooser().SaveFileUnless(nullptr, "", "photo.jpg", "Pictures(*.jpg)|*.jpg||",
                                              [](const std::string&) { return false; }),
              elsewhere + "/photo.jpg");
    AcceptNextDialogWith(elsewhere);
    EXPECT_EQ(GetFileChooser().BrowseForFolder(nullptr, "", elsewhere), elsewhere);
    QCoreApplication::processEvents();
    // The dialogs did keep their history, only not on a disk.
    EXPECT_TRUE(fs::exists(folder + "/config/QtProject.conf"));
    RemoveToolkitFiles();

    EXPECT_EQ(Entries(home), std::vector<std::string>{});
    EXPECT_EQ(Entries(tmp), std::vector<std::string>{});
    EXPECT_FALSE(fs::exists(folder)) << "removed when done";
    velta::SetToolkitRuntimeFolder("");
    unsetenv("XDG_RUNTIME_DIR");
    unsetenv("XDG_CACHE_HOME");
    unsetenv("TMPDIR");
    setenv("HOME", oldHome.c_str(), 1);
}

}  // namespace
