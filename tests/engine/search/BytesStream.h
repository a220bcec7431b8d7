// An IRSData over a byte vector, for round trips of stored records without a file.
#pragma once

#include <cstring>
#include <vector>

#include "engine/scanstate/IRSData.h"

// Keeps written bytes in a vector and reads them back from a separate position, so a record can be
// saved and then loaded from the same object. Header, description and section calls report success
// but store nothing, which leaves the records as one unbroken run of bytes.
class BytesStream : public IRSData {
public:
    std::vector<uint8_t> bytes;
    size_t readAt = 0;

    bool IsValidFile() override { return true; }
    bool Open(const char*, bool) override { return true; }
    bool Close() override { return true; }
    bool WriteHeader(const RdfFileHeader*) override { return true; }
    bool ReadHeader(RdfFileHeader*) override { return true; }
    uint32_t GetStateKind() override { return 0; }
    bool SetStateKind(uint32_t) override { return true; }
    bool SetDescription(const char*) override { return true; }
    bool GetDescription(char*, int) override { return true; }
    bool OpenSection(const RdfGuid*) override { return true; }
    bool CloseSection() override { return true; }
    uint32_t GetSectionSize() override { return static_cast<uint32_t>(bytes.size()); }
    bool Read(void* data, uint32_t length) override {
        // With 10 bytes stored and 8 already read, a read of 4 finds 2 left and throws before
        // anything is copied, leaving readAt at 8.
        if (bytes.size() - readAt < length) throw CRSException(kRdfErrorShortData);
        std::memcpy(data, bytes.data() + readAt, length);
        readAt += length;
        return true;
    }
    bool Write(const void* data, uint32_t length) override {
        bytes.insert(bytes.end(), static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + length);
        return true;
    }
};
