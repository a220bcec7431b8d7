// The outside viewer: a QProcess with an argument list, an application-wide filter that swallows input while it
// runs, and the wait that gives up on a viewer that never shows a window.
#include "platform/ui/ExternalViewer.h"

#include <grp.h>
#include <pwd.h>
#include <unistd.h>

#include <QApplication>
#include <QEvent>
#include <QEventLoop>
#include <QProcess>
#include <QTimer>
#include <cstdlib>


namespace velta::ui {
namespace {

// Runs a viewer process on one argument and holds the caller until it ends or is given up on,
// while an application-wide filter eats input. If the program runs as root, the ids parsed from
// the sudo or pkexec variables are applied in the child before exec. A timer polls the window
// finder, and the process's finished signal quits the same local loop. The filter lives in an
// inner scope, so input works again before the grace wait and the kill.
bool ParseId(const char* text, unsigned& out) {
    if (text == nullptr || *text == '\0') return false;
    char* end = nullptr;
    const unsigned long v = std::strtoul(text, &end, 10);
    // Trailing text such as "1000x" is refused, and so are overflow and 4294967295, which as a
    // uid_t is the reserved -1.
    if (*end != '\0' || v > 0xFFFFFFFEul) return false;
    out = static_cast<unsigned>(v);
    return true;
}

// Swallows the user's input to every window of the program while the viewer runs; clicks raise the viewer.
class InputBlocker : public QObject {
public:
    InputBlocker(IViewerWindowFinder& finder, const QProcess& process, const std::string& name, ViewerRun& run)
        : m_finder(finder), m_process(process), m_name(name), m_run(run) {
        qApp->installEventFilter(this);
    }
    ~InputBlocker() override { qApp->removeEventFilter(this); }

protected:
    bool eventFilter(QObject*, QEvent* e) override {
        switch (e->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
            ++m_run.raised;
            m_finder.Raise(m_process, m_name);
            return true;
        case QEvent::MouseButtonRelease:
        case QEvent::MouseMove:
        case QEvent::Wheel:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::Shortcut:
        case QEvent::ShortcutOverride:
        case QEvent::ContextMenu:
        case QEvent::Close:
        case QEvent::NonClientAreaMouseButtonPress:
        case QEvent::NonClientAreaMouseButtonRelease:
        case QEvent::NonClientAreaMouseButtonDblClick:
        case QEvent::NonClientAreaMouseMove: return true;
        // Painting and timers must get through, or the poll in RunExternalViewer would stop.
        default: return false;
        }
    }

private:
    // References only: the finder, process, name and run must outlive the blocker.
    IViewerWindowFinder& m_finder;
    const QProcess& m_process;
    const std::string& m_name;
    ViewerRun& m_run;
};

}  // namespace

// With this default a running viewer never counts as a miss, so the wait lasts until it finishes.
bool IViewerWindowFinder::IsShown(const QProcess& process, const std::string&) {
    return process.state() == QProcess::Running;
}

void IViewerWindowFinder::Raise(const QProcess&, const std::string&) {}

// sudo passes both ids; pkexec passes only the user, so the group comes from the password
// database. Read uid and gid only after true, since they may be written before a false.
bool InvokingUser(unsigned& uid, unsigned& gid) {
    if (ParseId(std::getenv("SUDO_UID"), uid) && ParseId(std::getenv("SUDO_GID"), gid)) return uid != 0;
    if (ParseId(std::getenv("PKEXEC_UID"), uid)) {
        const passwd* pw = getpwuid(uid);
        if (pw == nullptr) return false;
        gid = pw->pw_gid;
        return uid != 0;
    }
    return false;
}

ViewerRun RunExternalViewer(const std::string& program, const std::string& argument, const std::string& displayName,
                            IViewerWindowFinder& finder, const ViewerWait& wait) {
    ViewerRun run;
    QProcess process;
    process.setProgram(QString::fromStdString(program));
    process.setArguments({QString::fromStdString(argument)});
    process.setStandardInputFile(QProcess::nullDevice());
    unsigned uid = 0, gid = 0;
    if (geteuid() == 0 && InvokingUser(uid, gid)) {
        process.setChildProcessModifier([uid, gid] {
            const gid_t groups[1] = {static_cast<gid_t>(gid)};
            // Groups go first because setuid gives up the right to change them. A failed step
            // exits before exec, so the viewer never starts with root's ids.
            if (setgroups(1, groups) != 0 || setgid(gid) != 0 || setuid(uid) != 0) _exit(127);
        });
    }
    process.start();
    if (!process.waitForStarted()) return run;
    run.started = true;

    {
        InputBlocker blocker(finder, process, displayName, run);
        QEventLoop loop;
        QTimer pass;
        int misses = 0;
        QObject::connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
        QObject::connect(&pass, &QTimer::timeout, &loop, [&] {
            if (process.state() != QProcess::Running) {
                loop.quit();
                return;
            }
            // With the defaults the 1001st miss quits the loop, about ten seconds in when no
            // window shows.
            if (!finder.IsShown(process, displayName) && ++misses > wait.maxMisses) loop.quit();
        });
        pass.start(wait.passMs);
        if (process.state() == QProcess::Running) loop.exec();
    }
    // The state is tested first because waitForFinished also returns false for a process that has
    // already finished.
    if (process.state() != QProcess::NotRunning && !process.waitForFinished(wait.graceMs)) {
        process.kill();
        process.waitForFinished();
        run.ended = true;
    }
    return run;
}

}  // namespace velta::ui
