// Date, memory, operating system, system folder and program folder, each a log line of a fixed format.
#include "EnvironmentReport.h"

#include "platform/Log.h"
#include "platform/ProgramFolder.h"
#include "platform/ui/UiClock.h"

// Writes a snapshot of the machine to the log, with LogEnvironmentReport running the other
// functions one after another. They share no state: each asks its source afresh, be it the clock,
// the passed ISystemInfo or the program folder, and formats the answer for LogInfo.
void LogDateGenerated() {
    const velta::ui::SystemTime t = velta::ui::GetLocalTime();
    LogInfo("Date Generated: %02d/%02d/%d %02d:%02d:%02d", t.month, t.day, t.year, t.hour, t.minute, t.second);
}

void LogMemoryStatus(velta::ISystemInfo& system) {
    velta::MemoryStatus status;
    if (!system.QueryMemoryStatus(status)) LogInfo("Failed to query memory status.");
    LogInfo("Memory status:");
    char physical[velta::kMemoryLineSize];
    char pageFiles[velta::kMemoryLineSize];
    velta::FormatMemoryStatusLines(status, physical, pageFiles);
    LogInfo("%s", physical);
    LogInfo("%s", pageFiles);
}

void LogOsVersion(velta::ISystemInfo& system) {
    const velta::OsVersion v = system.GetOsVersion();
    // An unsupported system is reported first and ends the function, so one that is also unknown
    // logs just this line.
    if (!v.supported) {
        LogInfo("Unsupported operating system!");
        return;
    }
    if (!v.known) {
        LogInfo("Unknown operating system!");
        return;
    }
    LogInfo("OS - %s %s %s %s (%d %d %d %d)", v.name.c_str(), v.edition.c_str(), v.platform.c_str(), v.servicePack.c_str(),
            v.major, v.minor, v.productType, v.suiteMask);
}

void LogSystemDirectory(velta::ISystemInfo& system) { LogInfo("OS Directory - %s", system.GetSystemDirectory().c_str()); }

void LogModuleDirectory() {
    const std::string module = velta::ModuleDirectory();
    // Adds the closing slash: "/opt/velta" logs as "/opt/velta/", while "/" stays as it is and an
    // empty folder logs nothing after the dash. The joined string is a temporary that lives until
    // LogInfo returns.
    LogInfo("Module Directory - %s", module.empty() ? "" : (module == "/" ? module : module + "/").c_str());
}

void LogEnvironmentReport(velta::ISystemInfo& system) {
    LogDateGenerated();
    LogMemoryStatus(system);
    LogOsVersion(system);
    LogSystemDirectory(system);
    LogModuleDirectory();
}
