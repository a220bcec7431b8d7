// The ".fhs" format: at most 1024 bytes of CR LF lines "SECTION: KEY=value ...", sections FILEINFO (the extension),
// FILESIGN (one pattern) and REMARK, section words in any case, keys in exact case.
#include "CScriptProcess.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/AsciiCase.h"

namespace {

// Loads a small signature file into memory, checks its lines and turns them into an extension and
// byte patterns. Open comes first: it fills m_text and m_fileBytes, from which ReadLine and Parse
// work. Parse runs CheckLine over the lines and stops at the first bad one. GetExtName and
// NextSignature parse the same lines again with the same static functions, so no parsed value is
// kept in the object. These functions get a key's text from GetValue and, apart from the raw byte
// buffers, leave their result argument as it was when they refuse.
constexpr std::string_view kLineBreak = "\r\n";
constexpr std::string_view kFileInfo = "FILEINFO", kFileSign = "FILESIGN", kRemark = "REMARK";
constexpr size_t kMinHexChars = 3, kMaxHexChars = 10;  // "0x" and 1 to 8 digits
constexpr size_t kMaxLastByteChars = 4;
constexpr uint32_t kMaxByteValue = 0xFF;

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view Trim(std::string_view text) {
    while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
    return text;
}

bool IsSection(std::string_view line, std::string_view section) {
    return velta::EqualsIgnoringAsciiCase(CScriptProcess::GetSection(line), section);
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Closes the descriptor on every path.
class ReadOnlyFile {
public:
    // O_NONBLOCK lets the open of a pipe without a writer return at once, so that Open gets as far
    // as its file type check.
    explicit ReadOnlyFile(const std::string& path) : m_fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC)) {}
    ~ReadOnlyFile() {
        if (m_fd >= 0) ::close(m_fd);
    }
    // A copy would close the same descriptor a second time.
    ReadOnlyFile(const ReadOnlyFile&) = delete;
    ReadOnlyFile& operator=(const ReadOnlyFile&) = delete;
    int fd() const { return m_fd; }

private:
    int m_fd;
};

}  // namespace

bool CScriptProcess::Open(const std::string& path) {
    // The old file's state goes first, so a failed Open leaves the object not open, and ReadLine
    // and Parse refuse.
    m_opened = false;
    m_text.clear();
    m_fileBytes = 0;
    m_failure.clear();
    ReadOnlyFile file(path);
    struct stat st {};
    // A pipe or a device under the name would block or never end.
    if (file.fd() < 0 || ::fstat(file.fd(), &st) != 0 || !S_ISREG(st.st_mode)) {
        m_failure = "cannot be opened for reading";
        return false;
    }
    // One byte past the limit tells a file that is too long.
    char buffer[kMaxSignatureFileBytes + 1];
    size_t got = 0;
    // A read may return fewer bytes than asked for, so this goes on until the file ends or the
    // buffer is full.
    while (got < sizeof buffer) {
        const ssize_t n = ::read(file.fd(), buffer + got, sizeof buffer - got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            m_failure = "cannot be read";
            return false;
        }
        if (n == 0) break;
        got += static_cast<size_t>(n);
    }
    m_fileBytes = got;
    const size_t kept = got < kMaxSignatureFileBytes ? got : kMaxSignatureFileBytes;
    // The bound matters because buffer is not terminated and is undefined past the bytes read.
    // With a zero byte at position 100, m_text gets 100 characters while m_fileBytes keeps the
    // full count.
    m_text.assign(buffer, strnlen(buffer, kept));
    m_opened = true;
    return true;
}

bool CScriptProcess::Parse() {
    if (!m_opened) {
        m_failure = "not open";
        return false;
    }
    // Tested on m_fileBytes, since m_text is already cut to 1024 bytes and would hide the excess.
    if (m_fileBytes > kMaxSignatureFileBytes) {
        m_failure = "longer than 1024 bytes";
        return false;
    }
    std::string line;
    for (size_t i = 0; ReadLine(i, line); ++i) {
        if (!CheckLine(line)) {
            m_failure = "line " + std::to_string(i + 1) + " breaks the format";
            return false;
        }
    }
    return true;
}

// Searches from the start of the text on each call, which its 1024-byte cap keeps cheap. A text
// that ends in CR LF has one more, empty line after it, and an empty text has one empty line;
// CheckLine refuses both.
bool CScriptProcess::ReadLine(size_t i, std::string& line) const {
    if (!m_opened) return false;
    size_t start = 0;
    for (size_t skipped = 0; skipped < i; ++skipped) {
        const size_t end = m_text.find(kLineBreak, start);
        if (end == std::string::npos) return false;
        start = end + kLineBreak.size();
    }
    const size_t end = m_text.find(kLineBreak, start);
    const std::string_view rest = std::string_view(m_text).substr(start, end == std::string::npos ? std::string::npos : end - start);
    line = std::string(Trim(rest));
    return true;
}

// Without a colon the result is empty and equals none of the section words, so CheckLine refuses
// the line.
std::string CScriptProcess::GetSection(std::string_view line) {
    const size_t colon = line.find(':');
    if (colon == std::string_view::npos) return {};
    return std::string(Trim(line.substr(0, colon)));
}

bool CScriptProcess::CheckLine(std::string_view line) {
    if (IsSection(line, kFileInfo)) {
        std::string name;
        return ParseExtName(line, name);
    }
    if (IsSection(line, kFileSign)) {
        CustomSignatureItem item;
        return ParseSignature(line, item);
    }
    // A remark needs just its section word and colon; the text after them is free.
    return IsSection(line, kRemark);
}

// Takes the first occurrence of key and allows nothing but blanks between it and its '='. In
// "FILESIGN: OFFSET = 0x10 TYPE=BYTE" the key OFFSET gives 0x10. A missing key or value gives an
// empty string, which the parsers refuse.
std::string CScriptProcess::GetValue(std::string_view line, std::string_view key) {
    const size_t at = line.find(key);
    if (at == std::string_view::npos) return {};
    const size_t equals = line.find('=', at + key.size());
    if (equals == std::string_view::npos) return {};
    for (size_t i = at + key.size(); i < equals; ++i) {
        if (!IsBlank(line[i])) return {};
    }
    size_t from = equals + 1;
    while (from < line.size() && IsBlank(line[from])) ++from;
    if (from >= line.size()) return {};
    if (line[from] == '"') {
        // Running to the line's last quote keeps blanks and quotes inside the value. Both outer
        // quotes are returned too, for the callers to strip; a lone quote comes back as one
        // character, too short for them.
        const size_t lastQuote = line.rfind('"');
        return std::string(line.substr(from, lastQuote - from + 1));
    }
    size_t to = from;
    while (to < line.size() && !IsBlank(line[to]) && line[to] != '\n') ++to;
    return std::string(line.substr(from, to - from));
}

bool CScriptProcess::ParseExtName(std::string_view line, std::string& out) {
    // The first and last characters are the quotes, whatever they are.
    const std::string value = GetValue(line, "EXTNAME");
    // Two quotes around 1 to 16 characters: "jpg" with its quotes has 5 and gives JPG.
    if (value.size() < 3 || value.size() - 2 > kMaxExtNameLength) return false;
    out.clear();
    for (size_t i = 1; i + 1 < value.size(); ++i) out.push_back(velta::FoldAsciiUpper(value[i]));
    return true;
}

bool CScriptProcess::ParseHexValue(std::string_view text, uint32_t& out) {
    // At most 8 digits of 4 bits each fit into 32 bits, so the shift below loses nothing.
    if (text.size() < kMinHexChars || text.size() > kMaxHexChars || text[0] != '0' || (text[1] != 'x' && text[1] != 'X'))
        return false;
    uint32_t value = 0;
    for (size_t i = 2; i < text.size(); ++i) {
        const int digit = HexDigit(text[i]);
        if (digit < 0) return false;
        // For 0x1F the value goes from 0 to 1, then to 1 * 16 + 15 = 31.
        value = value << 4 | static_cast<uint32_t>(digit);
    }
    out = value;
    return true;
}

bool CScriptProcess::ParseOffset(std::string_view line, uint32_t& out) {
    uint32_t offset = 0;
    // The largest offset, 0x1F0 = 496, plus the longest pattern, 16 bytes, ends exactly at byte
    // 512.
    if (!ParseHexValue(GetValue(line, "OFFSET"), offset) || offset > kMaxSignatureOffset) return false;
    out = offset;
    return true;
}

// Runs the same value parsers as ParseBytes into a scratch buffer, then derives the length from
// the accepted text. The type rules of the two must stay alike, or length and bytes would
// disagree.
bool CScriptProcess::ParseLength(std::string_view line, uint32_t& out) {
    uint8_t bytes[260];
    const std::string type = GetValue(line, "TYPE");
    const std::string value = GetValue(line, "VALUE");
    // A blank ends an unquoted value, so the list "0x50, 0x4B" arrives as "0x50,"; the comma left
    // at its end shows that it was cut.
    if (!value.empty() && value.back() == ',') return false;
    size_t length = 0;
    if (velta::EqualsIgnoringAsciiCase(type, "CHAR")) {
        if (!ParseCharValue(value, bytes, sizeof bytes)) return false;
        length = value.size() - 2;
    } else if (velta::EqualsIgnoringAsciiCase(type, "BYTE")) {
        if (!ParseByteList(value, bytes, sizeof bytes)) return false;
        // 0x50,0x4B,0x03 has two commas and therefore three bytes.
        length = 1 + static_cast<size_t>(std::count(value.begin(), value.end(), ','));
    } else {
        return false;
    }
    out = static_cast<uint32_t>(length);
    return true;
}

bool CScriptProcess::ParseBytes(std::string_view line, uint8_t* buffer, size_t size) {
    // Bytes past the pattern's end stay zero.
    std::memset(buffer, 0, size);
    const std::string type = GetValue(line, "TYPE");
    const std::string value = GetValue(line, "VALUE");
    if (!value.empty() && value.back() == ',') return false;
    if (velta::EqualsIgnoringAsciiCase(type, "CHAR")) return ParseCharValue(value, buffer, size);
    if (velta::EqualsIgnoringAsciiCase(type, "BYTE")) return ParseByteList(value, buffer, size);
    return false;
}

bool CScriptProcess::ParseCharValue(std::string_view value, uint8_t* buffer, size_t size) {
    // An empty pattern would match every sector, so the text between the quotes needs at least one byte.
    if (value.size() < 3 || value.front() != '"' || value.back() != '"') return false;
    const std::string_view text = value.substr(1, value.size() - 2);
    if (text.size() > kMaxSignatureBytes || text.size() > size) return false;
    // The characters are taken as they stand, with no escapes and no change of case.
    std::memcpy(buffer, text.data(), text.size());
    return true;
}

bool CScriptProcess::ParseByteList(std::string_view value, uint8_t* buffer, size_t size) {
    if (value.empty() || value.back() == ',') return false;
    size_t count = 0;
    size_t from = 0;
    for (;;) {
        const size_t comma = value.find(',', from);
        const std::string_view item = value.substr(from, comma == std::string_view::npos ? std::string_view::npos : comma - from);
        // Leading zeros can lengthen an item except the last: "0x0050,0x4B" passes, "0x50,0x004B"
        // does not.
        if (comma == std::string_view::npos && item.size() > kMaxLastByteChars) return false;
        uint32_t byte = 0;
        if (!ParseHexValue(item, byte) || byte > kMaxByteValue) return false;
        // Tested before the write, so a 17th item fails the whole list and nothing lands past the
        // buffer.
        if (count >= kMaxSignatureBytes || count >= size) return false;
        buffer[count++] = static_cast<uint8_t>(byte);
        if (comma == std::string_view::npos) return true;
        from = comma + 1;
    }
}

bool CScriptProcess::ParseSignature(std::string_view line, CustomSignatureItem& item) {
    // Parsed aside and copied once every part holds, so a bad line leaves item untouched.
    CustomSignatureItem parsed;
    if (!ParseOffset(line, parsed.offset) || !ParseLength(line, parsed.length) ||
        !ParseBytes(line, parsed.bytes, sizeof parsed.bytes)) {
        return false;
    }
    if (parsed.length == 0 || parsed.length > kMaxSignatureBytes) return false;
    item = parsed;
    return true;
}

bool CScriptProcess::GetExtName(std::string& out) const {
    std::string line;
    for (size_t i = 0; ReadLine(i, line); ++i) {
        // The first FILEINFO line decides: if its name is bad, later ones are not tried.
        if (IsSection(line, kFileInfo)) return ParseExtName(line, out);
    }
    return false;
}

bool CScriptProcess::NextSignature(size_t& cursor, CustomSignatureItem& item) const {
    std::string line;
    while (ReadLine(cursor, line)) {
        // Moved before the parse, so a bad pattern line is passed as well. Such a line also
        // returns false, but after a successful Parse false can only mean the end, because
        // CheckLine has put the same lines through ParseSignature.
        ++cursor;
        if (IsSection(line, kFileSign)) return ParseSignature(line, item);
    }
    return false;
}
