// The fatal-signal handler and its dump writer: fixed buffers, open/write/close, backtrace into the open file.
#include "CrashReport.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <dirent.h>
#include <execinfo.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>

#include "platform/Log.h"
#include "platform/MemoryStatus.h"
#include "platform/SignalSafeText.h"

namespace velta {
namespace {

constexpr int kSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGSYS};
constexpr size_t kPathSize = 4096;
constexpr int kMaxDumpNumber = 10000;  // never-overwrite search bound
constexpr int kMaxFrames = 64;
constexpr size_t kAltStackSize = 64 * 1024;

// These texts are copied into static storage ahead of time, so the signal handler can read them
// without touching the heap.
char g_folder[kPathSize];
char g_header[256];
char g_event[128];
std::atomic<bool> g_installed{false};
std::atomic<bool> g_continue{false};
std::atomic<int> g_counter{0};
// A stack overflow leaves no room on the normal stack, so the handler needs memory of its own.
alignas(16) char g_altStack[kAltStackSize];

const char* SignalName(int sig) {
    switch (sig) {
    case SIGSEGV: return "SIGSEGV";
    case SIGBUS: return "SIGBUS";
    case SIGFPE: return "SIGFPE";
    case SIGILL: return "SIGILL";
    case SIGABRT: return "SIGABRT";
    case SIGSYS: return "SIGSYS";
    case 0: return "none, a process exception";
    default: return "signal";
    }
}

// Continues after a short write and retries an interrupted one. Any other error drops the rest
// silently, as a crashing process has nowhere better to report it.
void WriteAll(int fd, const char* data, size_t length) {
    while (length > 0) {
        const ssize_t n = ::write(fd, data, length);
        if (n < 0) {
            if (errno == EINTR) continue;
            return;
        }
        data += n;
        length -= static_cast<size_t>(n);
    }
}

void WriteText(int fd, const FixedText& t) { WriteAll(fd, t.c_str(), t.length()); }

// The next unused number: a file already there (a link included) is skipped, never opened.
int CreateDumpFile(char (&path)[kPathSize]) {
    for (int tries = 0; tries < kMaxDumpNumber; ++tries) {
        // The atomic counter gives two threads that crash together different numbers, and it isn't
        // reset, so later reports go on from the last number tried.
        const int number = g_counter.fetch_add(1);
        if (number >= kMaxDumpNumber) return -1;
        FixedText(path, sizeof path).Str(g_folder).Str("/Zarndump").Dec(static_cast<uint64_t>(number)).Str(".dmp");
        // O_EXCL makes the check and the creation one step: an existing name fails with EEXIST and
        // the loop moves on to the next number.
        const int fd = ::open(path, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0) return fd;
        // Other errors, such as a folder without write permission, would repeat for each number,
        // so the search stops at once.
        if (errno != EEXIST) return -1;
    }
    return -1;
}

// Fills path with the name of the dump it creates. False means that no folder is set, that no file
// could be created or that the final sync failed.
bool WriteReport(int sig, uint32_t code, uintptr_t address, int siCode, char (&path)[kPathSize]) {
    if (g_folder[0] == '\0') return false;
    // The program folder is named before anything of the program's own is written, so it may not exist yet.
    ::mkdir(g_folder, 0755);
    const int fd = CreateDumpFile(path);
    if (fd < 0) return false;
    char line[512];
    WriteText(fd, FixedText(line, sizeof line).Str(g_header).Str("\n"));
    WriteText(fd, FixedText(line, sizeof line).Str("Signal: ").Dec(static_cast<uint64_t>(sig)).Str(" (").Str(SignalName(sig)).Str(")\n"));
    WriteText(fd, FixedText(line, sizeof line).Str("Code: ").Hex(code, 8).Str(" si_code ").SignedDec(siCode).Str("\n"));
    WriteText(fd, FixedText(line, sizeof line).Str("Address: 0x").Hex(address, 16).Str("\n"));
    WriteText(fd, FixedText(line, sizeof line).Str("Process: ").Dec(static_cast<uint64_t>(::getpid()))
                      .Str(" thread ").Dec(static_cast<uint64_t>(::syscall(SYS_gettid))).Str("\n"));
    WriteText(fd, FixedText(line, sizeof line).Str("Backtrace:\n"));
    void* frames[kMaxFrames];
    // The frames go into a stack array and backtrace_symbols_fd writes straight to the descriptor;
    // backtrace_symbols would allocate its result.
    const int count = ::backtrace(frames, kMaxFrames);
    ::backtrace_symbols_fd(frames, count, fd);
    // EINVAL means the descriptor doesn't support syncing, which doesn't count as a failed report.
    const bool ok = ::fsync(fd) == 0 || errno == EINVAL;
    ::close(fd);
    LogRawLine(FixedText(line, sizeof line).Str("Crash report written: ").Str(path).c_str());
    return ok;
}

void LogCaught(uint32_t code, uintptr_t address) {
    char line[256];
    LogRawLine(FixedText(line, sizeof line).Str("Caught an excetpion! Exception Code:").Hex(code, 8)
                   .Str(" Address:").Hex(address, 8).c_str());
    LogMemoryStatusRaw();
}

void OnFatalSignal(int sig, siginfo_t* info, void*) {
    // In continue mode the handler returns into the interrupted code, which must find its errno
    // unchanged.
    const int savedErrno = errno;
    const uintptr_t address = info != nullptr ? reinterpret_cast<uintptr_t>(info->si_addr) : 0;
    LogCaught(static_cast<uint32_t>(sig), address);
    char line[256];
    LogRawLine(FixedText(line, sizeof line).Str("____---heventName").Str(g_event).c_str());
    char path[kPathSize];
    if (!WriteReport(sig, static_cast<uint32_t>(sig), address, info != nullptr ? info->si_code : 0, path)) {
        LogRawLine("Failed to process the exception!");
    }
    if (g_continue.load()) {
        errno = savedErrno;
        return;
    }
    // The default action ends the process with this signal once the handler returns (a real fault repeats).
    struct sigaction dfl {};
    // The default action has to be in place before the raise, or the signal would enter this
    // handler again.
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    ::sigaction(sig, &dfl, nullptr);
    ::raise(sig);
}

}  // namespace

// The texts, the first backtrace and the alternate stack are all prepared before the first handler
// is registered, because a signal may arrive right after that.
bool InstallCrashReporter(const CrashReporterSetup& setup) {
    FixedText(g_folder, sizeof g_folder).Str(setup.folder.c_str());
    FixedText(g_header, sizeof g_header).Str(setup.headerLine.c_str());
    FixedText(g_event, sizeof g_event).Str(setup.eventName.c_str());
    // The first backtrace loads its unwinder, which allocates: never let that happen inside the handler.
    void* warm[2];
    ::backtrace(warm, 2);
    // The system keeps this setting per thread, so it covers the thread that calls the install
    // function.
    stack_t stack {};
    stack.ss_sp = g_altStack;
    stack.ss_size = sizeof g_altStack;
    ::sigaltstack(&stack, nullptr);
    bool ok = true;
    for (int sig : kSignals) {
        struct sigaction sa {};
        sa.sa_sigaction = OnFatalSignal;
        // SA_SIGINFO supplies the fault address and si_code, and SA_ONSTACK moves the handler to
        // the alternate stack.
        sa.sa_flags = SA_SIGINFO | SA_ONSTACK;
        sigemptyset(&sa.sa_mask);
        // The call stands before the && so that the remaining signals are still registered after
        // one has failed.
        ok = ::sigaction(sig, &sa, nullptr) == 0 && ok;
    }
    g_installed.store(ok);
    return ok;
}

bool CrashReporterInstalled() { return g_installed.load(); }

void SetCrashReportFolder(const std::string& folder) { FixedText(g_folder, sizeof g_folder).Str(folder.c_str()); }

// Shares the log lines and the dump format with the signal handler but returns to its caller. A
// signal of 0 is named in the report as a process exception.
std::string WriteCrashReport(int signal, uint32_t code, uintptr_t address) {
    LogCaught(code, address);
    char path[kPathSize];
    if (!WriteReport(signal, code, address, 0, path)) {
        LogRawLine("Failed to process the exception!");
        return {};
    }
    return path;
}

std::vector<std::string> ListCrashReports(const std::string& folder) {
    std::vector<std::pair<long, std::string>> found;
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr) return {};
    while (const struct dirent* e = ::readdir(dir)) {
        const std::string name = e->d_name;
        // The prefix has 8 characters and the suffix 4, so a name needs more than 12 to hold a
        // number: Zarndump7.dmp has 13.
        if (name.rfind("Zarndump", 0) != 0 || name.size() <= 12 || name.compare(name.size() - 4, 4, ".dmp") != 0) continue;
        const std::string digits = name.substr(8, name.size() - 12);
        // At most nine digits keep the value within 999999999, so std::stol can't overflow and
        // throw.
        if (digits.empty() || digits.size() > 9 || digits.find_first_not_of("0123456789") != std::string::npos) continue;
        found.emplace_back(std::stol(digits), folder + "/" + name);
    }
    ::closedir(dir);
    // Sorting on the number puts 2 before 10, which a sort on the names would reverse.
    std::sort(found.begin(), found.end());
    std::vector<std::string> paths;
    for (auto& f : found) paths.push_back(std::move(f.second));
    return paths;
}

void SetCrashContinueForTests(bool on) { g_continue.store(on); }

}  // namespace velta
