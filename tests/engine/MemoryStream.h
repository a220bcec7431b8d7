// An in-memory scan-state stream for tests: Write appends, Read consumes, a short read throws code 5.
#pragma once

#include <cstring>
#include <string>

#include "engine/scanstate/IRSData.h"

namespace velta::test {

class MemoryStream : public IRSData {
public:
    MemoryStream() = default;
    explicit MemoryStream(std::string bytes) : data(std::move(bytes)) {}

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
        if (length > data.size() - position) throw CRSException(kRdfErrorShortData);
        std::memcpy(out, data.data() + position, length);
        position += length;
        return true;
    }
    bool Write(const void* in, uint32_t length) override {
        data.append(static_cast<const char*>(in), length);
        return true;
    }
    uint64_t GetReadableBound() override { return data.size() - position; }

    std::string data;
    size_t position = 0;
};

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
