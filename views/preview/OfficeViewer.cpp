// The outside viewer's start: its own check of the file, the one argument, and as root the file handed to the
// user the viewer runs as.
#include "views/preview/OfficeViewer.h"

#include <sys/stat.h>
#include <unistd.h>

#include "platform/ProgramFolder.h"
#include "views/preview/DocumentProbes.h"

namespace velta::views {

std::string OfficeViewerArgument(const std::string& tempPath, const std::string& displayName) {
    return tempPath + "|" + displayName;
}

velta::ui::ViewerRun OpenInExternalViewer(const std::string& tempPath, const std::string& displayName, bool skipCheck,
                                          velta::ui::IViewerWindowFinder* finder, const std::string& viewerFolder) {
    if (!skipCheck && !IsCompoundFile(tempPath)) return {};
    const std::string program = (viewerFolder.empty() ? ModuleDirectory() : viewerFolder) + "/" + kOfficeViewerName;
    if (::access(program.c_str(), X_OK) != 0) return {};
    unsigned uid = 0, gid = 0;
    if (::geteuid() == 0 && velta::ui::InvokingUser(uid, gid)) {
        // The viewer runs as the user behind the program: it may pass through our folder and read this one file,
        // nothing else in it.
        const size_t slash = tempPath.rfind('/');
        if (slash != std::string::npos) ::chmod(tempPath.substr(0, slash).c_str(), 0711);
        if (::chown(tempPath.c_str(), uid, gid) != 0) return {};
    }
    velta::ui::IViewerWindowFinder running;
    return velta::ui::RunExternalViewer(program, OfficeViewerArgument(tempPath, displayName), displayName,
                                        finder != nullptr ? *finder : running);
}

}  // namespace velta::views
