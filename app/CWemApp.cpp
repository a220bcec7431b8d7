// Start-up in its fixed order: rights, single instance, loader probe, log and report, main frame.
#include "CWemApp.h"

#include <QApplication>
#include <cstdlib>

#include "app/CMainFrame.h"
#include "app/EnvironmentReport.h"
#include "app/NewVersionCheck.h"
#include "app/ProductInfo.h"
#include "app/StartupRights.h"
#include "app/dialogs/CMessageBoxDlg.h"
#include "platform/CrashReport.h"
#include "platform/Log.h"
#include "platform/ProgramFolder.h"
#include "platform/ui/MainWindow.h"
#include "platform/ui/Seams.h"
#include "wizard/scanstate/StateFiles.h"

namespace {

// The folder the log was last opened in, so that a move is logged once.
std::string g_logFolder;

void WriteOwnFilesAt(const velta::OwnFilesPlace& place) {
    const std::string log = place.folder.empty() ? std::string() : place.folder + "/" + kLogFileName;
    InitLog(log.c_str(), 2, 0);
    if (place.folder != g_logFolder && place.state == velta::OwnFilesState::kElsewhere) {
        LogInfo("The program folder %s lies on the source: the program's own files are kept in %s",
                velta::ProgramFolderPath().c_str(), place.folder.c_str());
    }
    g_logFolder = place.folder;
    velta::SetCrashReportFolder(place.folder);
    velta::SweepScratchLeftovers(place.folder);
    WriteHeldUpdateRecord();
    velta::scanstate::RunHeldStateWork();
}

// Each job's source is a new one: until it is placed, the log waits again and a crash reports where no source can
// be.
void StopWritingOwnFiles() {
    velta::HoldLog();
    velta::SetCrashReportFolder(velta::PreSourceReportFolder());
}

}  // namespace

void HoldOwnFilesUntilSource() {
    g_logFolder.clear();
    velta::SetOwnFilesHeldHook(StopWritingOwnFiles);
    velta::SetOwnFilesPlacedHook(WriteOwnFilesAt);
    velta::HoldOwnFiles();
}

CWemApp::CWemApp(velta::ISystemInfo& system) : m_system(system) {}

CWemApp::~CWemApp() {
    velta::ui::SetMainWnd(nullptr);
    m_frame.reset();
}

bool CWemApp::InitInstance() {
    const char* diskImages = std::getenv("VELTA_DISK_IMAGES");
    if (!HasStartupRights(m_system, diskImages)) {
        // Nothing is logged before this point, so a refused start leaves no log behind. Named images that cannot
        // be read are a matter of those files, not of administrator rights.
        const std::string imageRefusal = diskImages != nullptr ? DiskImageRefusal(diskImages) : std::string();
        CMessageBoxDlg box;
        box.m_icon = MB_INFORMATION_ICON;
        box.m_buttons = MB_BUTTON_OK;
        box.m_text = imageRefusal.empty() ? kNoRightsText : imageRefusal;
        box.DoModal();
        return true;
    }
    const std::string lockScope = velta::LockScope();
    if (m_instanceLock.Acquire(lockScope, kInstanceLockName) == velta::LockResult::HeldElsewhere) {
        velta::ui::StandardMessageBox(nullptr, kAlreadyRunningText, kProductName, velta::ui::MB_OK | velta::ui::MB_ICONINFORMATION);
        return true;
    }
    m_loaderRunning = velta::IsLockHeldElsewhere(lockScope, kLoaderLockName);

    // Nothing of the program's own is written before a job's source is known: the log waits in memory, and the
    // state files' leftover siblings are swept where the files are placed.
    HoldOwnFilesUntilSource();
    LogInfo("%s", kProductVersionLine);
    LogEnvironmentReport(m_system);
    const std::string folder = velta::ProgramFolderPath();
    if (!folder.empty()) {
        for (const std::string& dump : velta::ListCrashReports(folder)) LogInfo("Crash report of an earlier run: %s", dump.c_str());
    }

    m_frame = std::make_unique<CMainFrame>();
    velta::ui::SetMainWnd(m_frame.get());
    if (!m_frame->LoadFrame()) {
        velta::ui::SetMainWnd(nullptr);
        m_frame.reset();
        return false;
    }
    m_frame->show();
    m_frame->update();
    return true;
}

int CWemApp::Run() {
    if (!m_frame || !m_frame->isVisible()) return 0;
    QApplication::setQuitOnLastWindowClosed(true);
    return QApplication::exec();
}

int CWemApp::ExitInstance() {
    velta::ui::SetMainWnd(nullptr);
    m_frame.reset();
    velta::RemoveScratchFolder();
    velta::PlaceOwnFilesAtEnd();
    CloseLog();
    return 0;
}
