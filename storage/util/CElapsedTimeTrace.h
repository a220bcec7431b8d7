// A scoped timer that reports how long a block took to the debugger output.
#pragma once

#include <cstdint>

class CElapsedTimeTrace {
public:
    explicit CElapsedTimeTrace(const char* name);
    ~CElapsedTimeTrace() { Report(); }
    CElapsedTimeTrace(const CElapsedTimeTrace&) = delete;
    CElapsedTimeTrace& operator=(const CElapsedTimeTrace&) = delete;

    void Report();

private:
    uint32_t m_startTick;
    char m_name[256];
    char m_text[300];
};
