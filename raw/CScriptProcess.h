// One custom signature file (".fhs"): read once, read-only, and checked line by line against its format.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

inline constexpr size_t kMaxSignatureFileBytes = 1024;
inline constexpr uint32_t kMaxSignatureOffset = 496;
inline constexpr uint32_t kMaxSignatureBytes = 16;
inline constexpr size_t kMaxExtNameLength = 16;

// One pattern: length bytes expected at offset of a file's first sector (offset + length stays inside it).
struct CustomSignatureItem {
    uint32_t offset = 0;
    uint32_t length = 0;
    uint8_t bytes[260] = {};
};

class CScriptProcess {
public:
    virtual ~CScriptProcess() = default;

    // Reads the file at path (read-only); false when it cannot be opened or read, or is no regular file.
    bool Open(const std::string& path);
    // False when no file is open, the file is longer than 1024 bytes or a line breaks the format.
    bool Parse();
    // Why the last Parse failed, for the log.
    const std::string& Failure() const { return m_failure; }

    // Line i (lines end with CR LF; the last one with the text), trimmed of spaces and tabs; false past the end.
    bool ReadLine(size_t i, std::string& line) const;
    // The first FILEINFO line's extension; false when the file has none.
    bool GetExtName(std::string& out) const;
    // From line cursor on, the next FILESIGN line's pattern; the cursor moves past it. False at the end.
    bool NextSignature(size_t& cursor, CustomSignatureItem& item) const;

    // The rules of one line, each on the line's text.
    static std::string GetSection(std::string_view line);
    static bool CheckLine(std::string_view line);
    static std::string GetValue(std::string_view line, std::string_view key);
    static bool ParseExtName(std::string_view line, std::string& out);
    static bool ParseHexValue(std::string_view text, uint32_t& out);
    static bool ParseOffset(std::string_view line, uint32_t& out);
    static bool ParseLength(std::string_view line, uint32_t& out);
    static bool ParseBytes(std::string_view line, uint8_t* buffer, size_t size);
    static bool ParseCharValue(std::string_view value, uint8_t* buffer, size_t size);
    static bool ParseByteList(std::string_view value, uint8_t* buffer, size_t size);
    static bool ParseSignature(std::string_view line, CustomSignatureItem& item);

private:
    bool m_opened = false;
    std::string m_text;  // the file's bytes up to its first zero byte
    size_t m_fileBytes = 0;
    std::string m_failure;
};
