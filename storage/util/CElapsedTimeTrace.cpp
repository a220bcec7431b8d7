// "name dwElapsedTime ms \n" on the debugger output.
#include "CElapsedTimeTrace.h"

#include <cstdio>
#include <cstring>

#include "platform/Clock.h"
#include "platform/DebugSink.h"

// Measures from construction, or from the last Report, to the next Report, which the destructor
// also makes.
CElapsedTimeTrace::CElapsedTimeTrace(const char* name) : m_startTick(velta::TickCountMs()) {
    std::snprintf(m_name, sizeof m_name, "%s", name != nullptr ? name : "");
    m_text[0] = 0;
}

void CElapsedTimeTrace::Report() {
    const uint32_t now = velta::TickCountMs();
    // Unsigned subtraction survives a tick wrap: 0x10 - 0xFFFFFFF0 gives 32.
    std::snprintf(m_text, sizeof m_text, "%s dwElapsedTime %u \n", m_name, now - m_startTick);
    velta::DebugOutput(m_text);
    m_startTick = velta::TickCountMs();
}
