// deepscan-shot IMAGE: the main frame on the deep scan's partition page after a Ctrl+O scan of IMAGE, for
// scripts/screenshot.
#include <QApplication>
#include <cstdlib>
#include <memory>

#include "app/CMainFrame.h"
#include "platform/ui/MainWindow.h"
#include "platform/ui/Seams.h"
#include "wizard/CCompleteRecoveryPartitionDeviceSelectController.h"
#include "wizard/CRecoveryModeSelectController.h"

namespace {
// Answers the open dialog with a fixed path, so the scan can start with nobody at the screen.
// Saving and folder browsing return an empty path.
class OneFileChooser : public velta::ui::IFileChooser {
public:
    explicit OneFileChooser(std::string path) : m_path(std::move(path)) {}
    std::string OpenFile(QWidget*, const std::string&, const std::string&, const std::string&) override { return m_path; }
    std::string SaveFile(QWidget*, const std::string&, const std::string&, const std::string&) override { return {}; }
    std::string BrowseForFolder(QWidget*, const std::string&, const std::string&) override { return {}; }

private:
    std::string m_path;
};
}  // namespace

int main(int argc, char** argv) {
    // The last argument 0 keeps a value already set in the environment. This comes before
    // QApplication, so that the font setup is in place before Qt loads any fonts.
    setenv("FONTCONFIG_FILE", VELTA_TEST_FONTCONFIG, 0);
    if (argc < 2) return 2;
    QApplication app(argc, argv);
    CMainFrame frame;
    if (!frame.LoadFrame()) return 1;
    velta::ui::SetMainWnd(&frame);
    frame.show();
    // The chooser has to be installed before OpenRawImageFile runs below, as that call takes no
    // path of its own.
    velta::ui::SetFileChooser(std::make_shared<OneFileChooser>(argv[1]));
    CRecoveryModeSelectController::GetInstance()->SetMode(kModeComplete);
    CRecoveryModeSelectController::GetInstance()->GoNext();
    CCompleteRecoveryPartitionDeviceSelectController::GetInstance()->OpenRawImageFile();
    const int rc = app.exec();
    // The frame is a local object, so the global pointer to it is cleared before it is destroyed
    // on return.
    velta::ui::SetMainWnd(nullptr);
    return rc;
}
