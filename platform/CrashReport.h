// Crash reports: fatal signals caught on an alternate stack and written as numbered text dumps in the program folder.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace velta {

struct CrashReporterSetup {
    std::string folder;      // where "Zarndump%d.dmp" goes
    std::string headerLine;  // first line of every report (the product and version)
    std::string eventName;   // named in the log when a signal is caught
};

// Installs the handlers for SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT and SIGSYS. A caught signal logs
// "Caught an excetpion! Exception Code:%08x Address:%08x" (code = the signal number) and the memory status, writes
// the next free dump, then ends the process with the same signal. Only async-signal-safe calls run there.
bool InstallCrashReporter(const CrashReporterSetup& setup);
bool CrashReporterInstalled();
// Where later reports go (empty: none is written), once the program's own files have their place.
void SetCrashReportFolder(const std::string& folder);

// Writes one report now, outside a signal handler (the allocation failure); returns its path or empty.
std::string WriteCrashReport(int signal, uint32_t code, uintptr_t address);

// The dump files in a folder, by number.
std::vector<std::string> ListCrashReports(const std::string& folder);

// Tests only: a caught signal returns after its report instead of ending the process, as a debugger that continues.
void SetCrashContinueForTests(bool on);

}  // namespace velta
