// The ".rdf" scan-state container: a 124-byte header, then GUID-named sections of zlib-or-raw blocks.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "IRSData.h"

class ICompressor;
class IDecompressor;

inline constexpr uint32_t kRdfIoBufferSize = 0x80000;
inline constexpr uint32_t kRdfChunkSize = 4096;
inline constexpr uint16_t kRdfBlockCompressed = 0x8000;
inline constexpr uint16_t kRdfBlockLengthMask = 0x0FFF;
inline constexpr uint16_t kRdfBlockReservedBits = 0x7000;

// Decodes one stored block of stored (1 to 4096) data bytes into out (4096 bytes). A compressed block counts only
// when its zlib stream ends, check included, exactly at the block's end; a raw block has no check of its own, but
// one whose bytes are such a stream lost its flag. Every block but
// the last of its section holds a whole chunk, since the writer cuts a section only into such chunks and a last
// shorter one. False for a block that breaks either rule: its bytes are damage, never scan data.
bool DecodeRdfBlock(uint16_t header, const uint8_t* data, uint32_t stored, bool lastOfSection, IDecompressor& inflater,
                    uint8_t* out, uint32_t& outLength);

// One section as its header places it.
struct RdfSectionHead {
    RdfGuid id;
    uint64_t offset;  // of the section header
    uint32_t payloadBytes;
};

// A read of exactly length bytes at offset, or false.
using RdfReadAt = std::function<bool(void* out, size_t length, uint64_t offset)>;

// The walk of a file's sections that every reader of it takes: from the header on, each section header carries the
// file signature, each payload lies inside the file and the last one ends exactly where the file ends, so bytes
// after the last section are damage too. each sees every section in turn; a false answer ends the walk with -1.
// Otherwise 0, or kRdfErrorShortData (the file ends inside a section header or payload) or kRdfErrorDamaged (a
// header without the signature), with the offset named in error.
int WalkRdfSections(uint64_t fileSize, const RdfReadAt& readAt, const std::function<bool(const RdfSectionHead&)>& each,
                    std::string& error);

// Reads and writes payload bytes as they are; CRSDataEx adds the block encoding.
class CRSData : public IRSData {
public:
    enum Mode : int { kReader = 0, kWriter = 1 };

    explicit CRSData(Mode mode);
    ~CRSData() override;
    CRSData(const CRSData&) = delete;
    CRSData& operator=(const CRSData&) = delete;

    bool IsValidFile() override;
    bool Open(const char* path, bool create) override;
    bool Close() override;
    bool WriteHeader(const RdfFileHeader* header) override;
    bool ReadHeader(RdfFileHeader* header) override;
    uint32_t GetStateKind() override;
    bool SetStateKind(uint32_t kind) override;
    bool SetDescription(const char* text) override;
    bool GetDescription(char* out, int outSize) override;
    bool OpenSection(const RdfGuid* id) override;
    bool CloseSection() override;
    uint32_t GetSectionSize() override;
    bool Read(void* data, uint32_t length) override;
    bool Write(const void* data, uint32_t length) override;
    virtual bool Flush();

    Mode GetMode() const { return m_mode; }
    bool IsSectionOpen() const { return m_sectionStart >= 0; }
    // Whether any write or the close since Open failed, and the errno of the first that did: a save counts only
    // when every write of it did, whatever its caller looked at.
    bool WriteFailed() const { return m_writeErrno != 0; }
    int WriteErrno() const { return m_writeErrno; }

protected:
    [[noreturn]] void Fail(int code);
    void ThrowPending();
    // Writes at an explicit offset; false on a short or failed write.
    bool WriteAt(const void* data, uint64_t length, uint64_t offset);
    // Reads up to length bytes at offset; the count read.
    uint64_t ReadAt(void* data, uint64_t length, uint64_t offset);
    // Appends raw payload bytes of the open section at its end.
    bool AppendPayload(const void* data, uint64_t length);
    void ResetSectionState();
    virtual void ResetBlockState() {}

    Mode m_mode;
    int m_fd = -1;
    std::unique_ptr<uint8_t[]> m_buffer;
    uint32_t m_fill = 0;      // bytes held in m_buffer
    uint32_t m_position = 0;  // reader: next unparsed byte in m_buffer
    uint8_t m_sectionHeader[kRdfSectionHeaderSize] = {};
    int64_t m_sectionStart = -1;  // file offset of the open section's header, -1 when none
    uint64_t m_payloadLength = 0;  // writer: payload bytes written so far; reader: the stored length
    uint64_t m_consumed = 0;       // reader: payload bytes taken from the file so far
    int m_pendingError = 0;
    int m_writeErrno = 0;
};

class CRSDataEx : public CRSData {
public:
    explicit CRSDataEx(Mode mode);
    ~CRSDataEx() override;

    bool Read(void* data, uint32_t length) override;
    bool Write(const void* data, uint32_t length) override;
    bool Flush() override;
    uint64_t GetReadableBound() override;

private:
    void ResetBlockState() override;
    bool WriteBlock(const uint8_t* chunk, uint32_t n);
    void FetchBlock();
    void Refill();

    uint8_t m_block[kRdfChunkSize] = {};
    uint32_t m_blockLength = 0;
    uint32_t m_blockPosition = 0;
    std::unique_ptr<ICompressor> m_compressor;
    std::unique_ptr<IDecompressor> m_decompressor;
};

// The process-wide reader (mode 0) and writer (mode 1), made on first use.
CRSDataEx* GetRdfReader();
CRSDataEx* GetRdfWriter();
