// The Ext2 reader's exception family and "Ext2Error.log", where its handlers write what they caught.
#pragma once

#include <cstdint>
#include <exception>
#include <stdexcept>

// The reader's own failures; std::range_error("CExt2FileSystem::ReadBlocks") is the other thing it throws.
class CExt2Exception : public std::exception {};

// No acceptable superblock, or a file system larger than its device.
class CExt2BadSuperBlock : public CExt2Exception {};
// No acceptable group-descriptor table.
class CExt2BadGroupDescriptor : public CExt2Exception {};
// A device read failed.
class CExt2ReadSectorError : public CExt2Exception {};

// Kept so the log names a processor fault as it always has. Linux has no translator that could raise it: the
// reader is bounds-checked instead, and nothing throws this today.
class CStructuredException : public CExt2Exception {
public:
    explicit CStructuredException(uint32_t code) : m_code(code) {}
    uint32_t GetCode() const { return m_code; }
    // The name of the Windows exception constant, "EXCEPTION_UNKNOWN" for any other code.
    const char* what() const noexcept override;

private:
    uint32_t m_code;
};

inline constexpr const char* kExt2ErrorLogName = "Ext2Error.log";
inline constexpr const char* kReadBlocksRangeError = "CExt2FileSystem::ReadBlocks";

// Appends text and a line end to "Ext2Error.log" in the folder of the program's own files; nothing for a null text
// or when there is none. While those files are held, the line goes to the program's log, held with it.
void LogExt2Error(const char* text);
// The two lines every handler writes: the exception's readable type name and its what() text.
void LogExt2Exception(const std::exception& e);

// Runs step and answers true; a failure of the reader (its own exceptions or a block beyond the device) ends the
// step instead: false, logged when log is set. Anything else is a fault and passes on.
template <typename Step>
bool RunExt2Step(Step&& step, bool log) {
    try {
        step();
        return true;
    } catch (const CExt2Exception& e) {
        if (log) LogExt2Exception(e);
    } catch (const std::range_error& e) {
        if (log) LogExt2Exception(e);
    }
    return false;
}
