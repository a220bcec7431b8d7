// The scan-state stream that every Save and Load takes, its exception and the ".rdf" header record.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// A GUID as Windows stores it: the first three groups little-endian, then eight bytes as they are.
struct RdfGuid {
    uint8_t bytes[16];

    static constexpr RdfGuid FromParts(uint32_t d1, uint16_t d2, uint16_t d3, const uint8_t (&d4)[8]) {
        RdfGuid g{};
        for (int i = 0; i < 4; ++i) g.bytes[i] = static_cast<uint8_t>(d1 >> (8 * i));
        for (int i = 0; i < 2; ++i) g.bytes[4 + i] = static_cast<uint8_t>(d2 >> (8 * i));
        for (int i = 0; i < 2; ++i) g.bytes[6 + i] = static_cast<uint8_t>(d3 >> (8 * i));
        for (int i = 0; i < 8; ++i) g.bytes[8 + i] = d4[i];
        return g;
    }
    bool operator==(const RdfGuid&) const = default;
};
static_assert(sizeof(RdfGuid) == 16);

// {1CB3F4EA-4305-4AB6-B4B8-244A33D913BB}: starts the file and every section header.
inline constexpr uint8_t kRdfFileGuidTail[8] = {0xB4, 0xB8, 0x24, 0x4A, 0x33, 0xD9, 0x13, 0xBB};
inline constexpr RdfGuid kRdfFileGuid = RdfGuid::FromParts(0x1CB3F4EA, 0x4305, 0x4AB6, kRdfFileGuidTail);

inline constexpr size_t kRdfHeaderSize = 124;
inline constexpr size_t kRdfSectionHeaderSize = 36;
inline constexpr uint32_t kRdfMaxStateKind = 4;
inline constexpr uint32_t kRdfMaxDescription = 100;

// The 124 header bytes as a plain record; EncodeRdfHeader/DecodeRdfHeader give the stored layout.
struct RdfFileHeader {
    RdfGuid fileGuid;
    uint32_t stateKind;
    uint32_t descriptionLength;
    char description[kRdfMaxDescription];
};
static_assert(sizeof(RdfFileHeader) == kRdfHeaderSize);

void EncodeRdfHeader(const RdfFileHeader& header, uint8_t out[kRdfHeaderSize]);
RdfFileHeader DecodeRdfHeader(const uint8_t in[kRdfHeaderSize]);

// Error codes of the container.
enum RdfErrorCode : int {
    kRdfErrorRange = 2,       // header field out of range
    kRdfErrorMode = 3,        // reading from a writer or writing to a reader
    kRdfErrorShortData = 5,   // past the end of the section's data or of the file
    kRdfErrorWrite = 6,       // a write to the file failed
    kRdfErrorNoSection = 7,   // no section with that GUID
    kRdfErrorNotOpen = 8,     // no section is open
    kRdfErrorDamaged = 9,     // a block that does not decode to its chunk, or a section header without the signature
};

class IRSException {
public:
    virtual ~IRSException() = default;
    virtual int GetErrorCode() const = 0;
};

class CRSException : public IRSException {
public:
    explicit CRSException(int code) : m_code(code) {}
    int GetErrorCode() const override { return m_code; }

private:
    int m_code;
};

class IRSData {
public:
    virtual ~IRSData() = default;
    virtual bool IsValidFile() = 0;
    virtual bool Open(const char* path, bool create) = 0;
    virtual bool Close() = 0;
    virtual bool WriteHeader(const RdfFileHeader* header) = 0;
    virtual bool ReadHeader(RdfFileHeader* header) = 0;
    virtual uint32_t GetStateKind() = 0;
    virtual bool SetStateKind(uint32_t kind) = 0;
    virtual bool SetDescription(const char* text) = 0;
    virtual bool GetDescription(char* out, int outSize) = 0;
    virtual bool OpenSection(const RdfGuid* id) = 0;
    virtual bool CloseSection() = 0;
    virtual uint32_t GetSectionSize() = 0;
    virtual bool Read(void* data, uint32_t length) = 0;
    virtual bool Write(const void* data, uint32_t length) = 0;

    // At least as many logical bytes as the open section can still deliver; loaders check every count and
    // length from the file against it before allocating.
    virtual uint64_t GetReadableBound() { return UINT64_MAX; }
};

// Little-endian field helpers over any IRSData; they throw what the stream throws.
namespace rdf {

inline void PutU8(IRSData* s, uint8_t v) { s->Write(&v, 1); }
void PutU16(IRSData* s, uint16_t v);
void PutU32(IRSData* s, uint32_t v);
void PutU64(IRSData* s, uint64_t v);
inline void PutI64(IRSData* s, int64_t v) { PutU64(s, static_cast<uint64_t>(v)); }

uint8_t GetU8(IRSData* s);
uint16_t GetU16(IRSData* s);
uint32_t GetU32(IRSData* s);
uint64_t GetU64(IRSData* s);
inline int64_t GetI64(IRSData* s) { return static_cast<int64_t>(GetU64(s)); }

// Reads length bytes into out, refusing (code 5) a length the section cannot hold and growing the buffer
// as the bytes arrive, so a forged length never sizes an allocation.
void GetBytes(IRSData* s, uint64_t length, std::vector<uint8_t>& out);

}  // namespace rdf
