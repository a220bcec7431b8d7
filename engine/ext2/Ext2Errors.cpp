// The Ext2 reader's exception names and its error log beside the program's other logs.
#include "Ext2Errors.h"

#include <cxxabi.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <typeinfo>

#include "platform/Log.h"
#include "platform/ProgramFolder.h"

namespace {

// Turns a caught exception into two lines of text and appends them to a log. LogExt2Exception
// makes the lines and hands each to LogExt2Error, which picks the destination anew on every call:
// the program's log while the own files are held, otherwise the file in their folder. A line that
// cannot be placed is dropped, and the caller is not told.
struct ExceptionName {
    uint32_t code;
    const char* name;
};

// The Windows exception codes and the constants they are known by.
constexpr ExceptionName kExceptionNames[] = {
    {0xC0000005, "EXCEPTION_ACCESS_VIOLATION"},      {0x80000002, "EXCEPTION_DATATYPE_MISALIGNMENT"},
    {0x80000003, "EXCEPTION_BREAKPOINT"},            {0x80000004, "EXCEPTION_SINGLE_STEP"},
    {0xC000008C, "EXCEPTION_ARRAY_BOUNDS_EXCEEDED"}, {0xC000008D, "EXCEPTION_FLT_DENORMAL_OPERAND"},
    {0xC000008E, "EXCEPTION_FLT_DIVIDE_BY_ZERO"},    {0xC000008F, "EXCEPTION_FLT_INEXACT_RESULT"},
    {0xC0000090, "EXCEPTION_FLT_INVALID_OPERATION"}, {0xC0000091, "EXCEPTION_FLT_OVERFLOW"},
    {0xC0000092, "EXCEPTION_FLT_STACK_CHECK"},       {0xC0000093, "EXCEPTION_FLT_UNDERFLOW"},
    {0xC0000094, "EXCEPTION_INT_DIVIDE_BY_ZERO"},    {0xC0000095, "EXCEPTION_INT_OVERFLOW"},
    {0xC0000096, "EXCEPTION_PRIV_INSTRUCTION"},      {0xC0000006, "EXCEPTION_IN_PAGE_ERROR"},
    {0xC000001D, "EXCEPTION_ILLEGAL_INSTRUCTION"},   {0xC0000025, "EXCEPTION_NONCONTINUABLE_EXCEPTION"},
    {0xC00000FD, "EXCEPTION_STACK_OVERFLOW"},        {0xC0000026, "EXCEPTION_INVALID_DISPOSITION"},
    {0x80000001, "EXCEPTION_GUARD_PAGE"},            {0xC0000008, "EXCEPTION_INVALID_HANDLE"},
};

// __cxa_demangle returns memory from malloc, so it has to go back through free rather than delete.
struct FreeDeleter {
    void operator()(char* p) const { std::free(p); }
};

}  // namespace

// The names are string literals, so the returned pointer stays valid after the exception is gone.
const char* CStructuredException::what() const noexcept {
    for (const ExceptionName& e : kExceptionNames) {
        if (e.code == m_code) return e.name;
    }
    return "EXCEPTION_UNKNOWN";
}

void LogExt2Error(const char* text) {
    if (text == nullptr) return;
    // Until the program's files have a place, the line waits with the program's log.
    if (velta::OwnFilesHeld()) {
        ReleaseTrace("%s: %s", kExt2ErrorLogName, text);
        return;
    }
    const std::string folder = velta::OwnFilesFolder();
    if (folder.empty()) return;
    const std::string path = folder + "/" + kExt2ErrorLogName;
    // O_APPEND puts each write at the file's current end, and O_NOFOLLOW makes the open fail when
    // the name is a symbolic link.
    const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd < 0) return;
    std::string line = text;
    line += "\n";
    const char* at = line.data();
    size_t left = line.size();
    // One write may take only part of the line, so the loop goes on with the rest; an error leaves
    // the line cut short.
    while (left > 0) {
        const ssize_t n = ::write(fd, at, left);
        if (n <= 0) break;
        at += n;
        left -= static_cast<size_t>(n);
    }
    ::close(fd);
}

void LogExt2Exception(const std::exception& e) {
    // The reference is to a polymorphic type, so typeid names the class that was thrown, not
    // std::exception.
    const char* mangled = typeid(e).name();
    int status = 0;
    std::unique_ptr<char, FreeDeleter> readable(abi::__cxa_demangle(mangled, nullptr, nullptr, &status));
    // When demangling fails, the mangled name is logged instead.
    LogExt2Error(status == 0 && readable ? readable.get() : mangled);
    LogExt2Error(e.what());
}
