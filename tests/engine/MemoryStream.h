// An in-memory scan-state stream for tests: Write appends, Read consumes. A short read throws code 5, as the
// .rdf reader does, or returns false when the stream is made with ShortRead::Fails (for readers that check it).
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include "engine/scanstate/IRSData.h"

namespace velta::test {

// Keeps a scan state in one byte string, so that code written for IRSData can be run without a
// file. Writes go to the end of the string and reads advance a separate position, so a test can
// write and then read back without rewinding. Opening, closing and sections succeed without doing
// anything, while reading a header or a description fails, since neither is stored.
enum class ShortRead { Throws, Fails };

class MemoryStream : public IRSData {
public:
    explicit MemoryStream(ShortRead rule = ShortRead::Throws) : m_rule(rule) {}
    explicit MemoryStream(std::string bytes, ShortRead rule = ShortRead::Throws) : data(std::move(bytes)), m_rule(rule) {}
    explicit MemoryStream(const std::vector<uint8_t>& bytes, ShortRead rule = ShortRead::Throws)
        : data(bytes.begin(), bytes.end()), m_rule(rule) {}

    bool IsValidFile() override { return true; }
    bool Open(const char*, bool) override { return true; }
    bool Close() override { return true; }
    bool WriteHeader(const RdfFileHeader*) override { return true; }
    bool ReadHeader(RdfFileHeader*) override { return false; }
    uint32_t GetStateKind() override { return 0; }
    bool SetStateKind(uint32_t) override { return true; }
    bool SetDescription(const char*) override { return true; }
    bool GetDescription(char*, int) override { return false; }
    bool OpenSection(const RdfGuid*) override { return true; }
    bool CloseSection() override { return true; }
    uint32_t GetSectionSize() override { return static_cast<uint32_t>(data.size()); }
    bool Read(void* out, uint32_t length) override {
        // Comparing with the bytes left avoids the overflow that position + length could have; it
        // needs position to stay within data. A short read changes neither the position nor the
        // output buffer.
        if (length > data.size() - position) {
            if (m_rule == ShortRead::Fails) return false;
            throw CRSException(kRdfErrorShortData);
        }
        std::memcpy(out, data.data() + position, length);
        position += length;
        return true;
    }
    bool Write(const void* in, uint32_t length) override {
        data.append(static_cast<const char*>(in), length);
        return true;
    }
    // Counts what is left, unlike GetSectionSize: after 4 of 10 bytes this is 6.
    uint64_t GetReadableBound() override { return data.size() - position; }

    std::vector<uint8_t> Bytes() const { return std::vector<uint8_t>(data.begin(), data.end()); }

    std::string data;
    size_t position = 0;

private:
    ShortRead m_rule;
};

// Bytes 0x0A 0xFF give "0a ff". The loop variable is unsigned so that bytes from 0x80 up still
// give a valid digit index.
inline std::string Hex(const std::string& bytes) {
    static const char* kDigits = "0123456789abcdef";
    std::string s;
    for (unsigned char c : bytes) {
        if (!s.empty()) s += ' ';
        s += kDigits[c >> 4];
        s += kDigits[c & 15];
    }
    return s;
}

}  // namespace velta::test
