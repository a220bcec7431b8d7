// velta-recovery: the data-recovery program's entry point.
#include <QApplication>

#include "app/CWemApp.h"
#include "app/CrashExceptionFilter.h"
#include "platform/GcHeap.h"
#include "platform/ui/ToolkitFiles.h"

int main(int argc, char** argv) {
    // In force before anything else runs, for every thread.
    InstallCrashExceptionFilter();
    // The collector starts on the main thread, before any worker.
    velta::StartGarbageCollector();
    // From the start the toolkit writes nothing where a source may lie.
    velta::ui::KeepToolkitFilesOffDisks();
    QApplication qt(argc, argv);
    CWemApp app(velta::GetLinuxSystemInfo());
    if (!app.InitInstance()) {
        app.ExitInstance();
        return 1;
    }
    const int code = app.Run();
    const int exitCode = app.ExitInstance();
    return code != 0 ? code : exitCode;
}
