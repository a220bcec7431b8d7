// The logging library: printf-style lines appended to the program's log file, or held in memory until it has a place.
#pragma once

#include <cstdarg>
#include <string>

// Opens (appending) the log at path; an empty path keeps lines off disk. type 1 marks a run started by the loader.
// Lines held by HoldLog go into the file first; with an empty path they are dropped.
bool InitLog(const char* path, int level, int type);
void CloseLog();

void LogInfo(const char* format, ...) __attribute__((format(printf, 1, 2)));
void DebugTrace(const char* format, ...) __attribute__((format(printf, 1, 2)));
void ReleaseTrace(const char* format, ...) __attribute__((format(printf, 1, 2)));

namespace velta {

// Writes one line without allocating; safe on the out-of-memory path.
void LogRawLine(const char* text);

// Mirrors every log line to standard error (the probe and tests use it).
void SetLogToStderr(bool on);

// From now on lines are kept in memory (the first few megabytes of them) until InitLog names where they go; the
// open log, if any, receives nothing meanwhile.
void HoldLog();

// While it lives, the lines this thread logs are added to text instead of written, so that work done on several
// threads can be logged later in the order one thread would have logged it.
class LogCapture {
public:
    explicit LogCapture(std::string& text);
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

private:
    std::string* m_outer;
};

// Writes lines a LogCapture kept, as they were.
void WriteLogText(const std::string& text);

}  // namespace velta
