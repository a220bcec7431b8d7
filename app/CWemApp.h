// The application object: the start-up checks and their messages, the log, the main frame, the loop and the end.
#pragma once

#include <memory>

#include "platform/InstanceLock.h"
#include "platform/SystemInfo.h"

class CMainFrame;

inline constexpr const char* kInstanceLockName = "My_Mutex_610044_cd_NEW45634561";
inline constexpr const char* kLoaderLockName = "Zarn_Loader_{E1AB3D3B-FEBF-4281-BD7E-5655BE739E67}";
inline constexpr const char* kNoRightsText = "You must have administrator rights to run Morun Data Recovery!";
inline constexpr const char* kAlreadyRunningText = "Velta Recovery has been running!";
inline constexpr const char* kLogFileName = "ZarnLog.log";

// From now on the program's own files (log, update record, scan states, crash reports) wait in memory until a job's
// source is known; each placement then writes them there and the log says where, when that is not the program
// folder. The start-up calls it; tests of the whole flow too.
void HoldOwnFilesUntilSource();

class CWemApp {
public:
    // A QApplication must exist; the system facts come from system.
    explicit CWemApp(velta::ISystemInfo& system);
    ~CWemApp();

    // True when start-up ended normally: the frame is shown, or a message said why the program stops (no main
    // window then). False when the frame could not be made.
    bool InitInstance();
    // The event loop while the frame lives; 0 at once without one.
    int Run();
    int ExitInstance();

    CMainFrame* MainFrame() const { return m_frame.get(); }
    bool LoaderWasRunning() const { return m_loaderRunning; }

private:
    velta::ISystemInfo& m_system;
    velta::ProcessLock m_instanceLock;
    std::unique_ptr<CMainFrame> m_frame;
    bool m_loaderRunning = false;
};
