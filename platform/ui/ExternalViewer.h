// Runs an outside viewer program on one file and waits for it: the program shows nothing of its own input meanwhile,
// and a click on it brings the viewer to the front.
#pragma once

#include <string>

class QProcess;

namespace velta::ui {

// Finds the viewer's window. Linux offers no portable window lookup by title, so the default takes a running
// viewer for a shown one.
class IViewerWindowFinder {
public:
    virtual ~IViewerWindowFinder() = default;
    virtual bool IsShown(const QProcess& process, const std::string& displayName);
    virtual void Raise(const QProcess& process, const std::string& displayName);
};

struct ViewerWait {
    int passMs = 10;       // one look for the window each pass
    int maxMisses = 1000;  // passes without a shown window before the wait ends
    int graceMs = 100;     // after the wait, before the viewer is ended
};

struct ViewerRun {
    bool started = false;
    bool ended = false;  // the viewer was still running after the wait and was killed
    int raised = 0;      // clicks that brought it to the front
};

// The user to run an outside program as when the program runs as root: the one who started it through sudo or
// pkexec. False when there is none (the program runs as root with nobody behind it) or it is root itself.
bool InvokingUser(unsigned& uid, unsigned& gid);

// Starts program with exactly one argument, never through a shell; as the invoking user when the program runs as
// root on someone's behalf. Waits in a local event loop while input to the program is dropped.
ViewerRun RunExternalViewer(const std::string& program, const std::string& argument, const std::string& displayName,
                            IViewerWindowFinder& finder, const ViewerWait& wait = {});

}  // namespace velta::ui
