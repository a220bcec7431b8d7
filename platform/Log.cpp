// The log file: one line a call, with a time stamp, written with one write() so lines of threads never mix.
#include "Log.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <mutex>
#include <unistd.h>

namespace {

// Turns printf-style calls into stamped lines and sends each one to a single destination.
// FormatLine builds a line on the stack and Emit routes it: to the thread's capture if one is set,
// else to the held buffer while a hold is on, else through Write to the file. InitLog and CloseLog
// end a hold, InitLog after moving the kept lines into the new file. Both take g_openMutex first
// and g_heldMutex second, an order that other code here must keep.
std::atomic<int> g_logFd{-1};
std::atomic<bool> g_toStderr{false};
int g_level = 2;
std::mutex g_openMutex;
thread_local std::string* t_capture = nullptr;

// Lines waiting for a place; past the bound they are only counted, so a long job cannot grow memory without end.
constexpr size_t kHeldLogBytes = 8u << 20;
std::atomic<bool> g_holding{false};
std::mutex g_heldMutex;
std::string g_held;
size_t g_heldDropped = 0;

// A short write goes on from where it stopped and an interrupted one is tried again; with another
// error the rest of the line is given up without a report.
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

void Write(const char* line, size_t length) {
    const int fd = g_holding.load() ? -1 : g_logFd.load();
    if (fd >= 0) WriteAll(fd, line, length);
    if (g_toStderr.load()) WriteAll(2, line, length);
}

// True when the line was kept for later.
bool Hold(const char* line, size_t length) {
    if (!g_holding.load()) return false;
    std::lock_guard<std::mutex> lock(g_heldMutex);
    // InitLog clears the flag under this mutex after it has emptied the buffer. Without the second
    // look, a thread that waited here would add its line to a buffer already written out.
    if (!g_holding.load()) return false;
    // A line past the bound is counted and still reported as taken, so Emit does not write it to
    // the file ahead of the kept ones. A later, shorter line may still fit.
    if (g_held.size() + length <= kHeldLogBytes) g_held.append(line, length);
    else ++g_heldDropped;
    return true;
}

void Emit(const char* line, size_t length) {
    if (t_capture != nullptr) {
        t_capture->append(line, length);
        return;
    }
    if (Hold(line, length)) {
        // The mirror gets a held line at once; InitLog later writes the held text to the file
        // only, so it is not shown twice.
        if (g_toStderr.load()) WriteAll(2, line, length);
        return;
    }
    Write(line, length);
}

void FormatLine(char kind, const char* format, va_list args) {
    char line[4096];
    time_t now = time(nullptr);
    struct tm local {};
    localtime_r(&now, &local);
    int used = snprintf(line, sizeof line, "%04d-%02d-%02d %02d:%02d:%02d %c ", local.tm_year + 1900, local.tm_mon + 1,
                        local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec, kind);
    if (used < 0) return;
    // The extra byte left free is for the newline. With a 22-byte prefix, the body gets 4096 - 22
    // - 1 = 4073 bytes with its terminator, so the text ends by 4094 and a newline still fits.
    int body = vsnprintf(line + used, sizeof line - static_cast<size_t>(used) - 1, format, args);
    if (body < 0) return;
    size_t length = static_cast<size_t>(used) + static_cast<size_t>(body);
    // vsnprintf returns the length the whole text would have had, so a cut line must be brought
    // back to what the buffer holds.
    if (length > sizeof line - 2) length = sizeof line - 2;
    if (length == 0 || line[length - 1] != '\n') line[length++] = '\n';
    Emit(line, length);
}

}  // namespace

bool InitLog(const char* path, int level, int /*type*/) {
    std::lock_guard<std::mutex> lock(g_openMutex);
    g_level = level;
    const int old = g_logFd.exchange(-1);
    if (old >= 0) ::close(old);
    const int fd = path == nullptr || *path == 0 ? -1 : ::open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NOFOLLOW, 0644);
    {
        // The held lines go first, so the file keeps the order they were logged in.
        std::lock_guard<std::mutex> held(g_heldMutex);
        if (fd >= 0) {
            WriteAll(fd, g_held.data(), g_held.size());
            if (g_heldDropped > 0) {
                const std::string note = std::to_string(g_heldDropped) + " lines of the log were not kept while it had no place\n";
                WriteAll(fd, note.data(), note.size());
            }
        }
        g_held.clear();
        g_held.shrink_to_fit();
        g_heldDropped = 0;
        // The descriptor is stored before the hold ends. Write looks at the flag first, so a
        // thread that sees the hold gone also finds the new file.
        g_logFd.store(fd);
        g_holding.store(false);
    }
    return fd >= 0;
}

// Lines still held are dropped here, not written; those logged afterwards reach standard error
// only, if it is on.
void CloseLog() {
    std::lock_guard<std::mutex> lock(g_openMutex);
    const int old = g_logFd.exchange(-1);
    if (old >= 0) ::close(old);
    std::lock_guard<std::mutex> held(g_heldMutex);
    g_held.clear();
    g_heldDropped = 0;
    g_holding.store(false);
}

void LogInfo(const char* format, ...) {
    va_list args;
    va_start(args, format);
    FormatLine('I', format, args);
    va_end(args);
}

void ReleaseTrace(const char* format, ...) {
    va_list args;
    va_start(args, format);
    FormatLine('R', format, args);
    va_end(args);
}

void DebugTrace(const char* format, ...) {
    if (g_level < 2) return;
    va_list args;
    va_start(args, format);
    FormatLine('D', format, args);
    va_end(args);
}

namespace velta {

void LogRawLine(const char* text) {
    // The out-of-memory path: written at once, never kept.
    const size_t length = strlen(text);
    Write(text, length);
    if (length == 0 || text[length - 1] != '\n') Write("\n", 1);
}

void SetLogToStderr(bool on) { g_toStderr.store(on); }

void HoldLog() {
    std::lock_guard<std::mutex> lock(g_heldMutex);
    g_holding.store(true);
}

// Captures nest: the outer target is kept and put back by the destructor. They must therefore end
// in reverse order, on the thread that made them, and text must outlive the object.
LogCapture::LogCapture(std::string& text) : m_outer(t_capture) { t_capture = &text; }

LogCapture::~LogCapture() { t_capture = m_outer; }

// Going through Emit means that an outer capture or a hold takes this text too, as one block.
void WriteLogText(const std::string& text) {
    if (!text.empty()) Emit(text.data(), text.size());
}

}  // namespace velta
