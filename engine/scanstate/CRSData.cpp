// Reads and writes ".rdf" scan-state files at explicit offsets, so header updates never move a section's data.
#include "CRSData.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>

#include "platform/ByteReader.h"
#include "platform/Log.h"
#include "storage/codec/ICompressor.h"

namespace {

// Moves scan-state data between callers and a file made of one fixed header followed by sections.
// CRSData handles the file, the header and the section bounds; CRSDataEx overrides Read, Write and
// Flush to cut the payload into 4096-byte chunks, each stored deflated or raw. A writer opens the
// file, opens a section, writes, and must close the section, because only then are buffered bytes
// flushed and the real length stored. A reader walks all section headers before it accepts one.
// Errors raised through Fail stay pending, and most calls repeat them until the next Open.
constexpr size_t kHeaderKindOffset = 16;
constexpr size_t kHeaderLengthOffset = 20;
constexpr size_t kHeaderTextOffset = 24;
constexpr size_t kSectionGuidOffset = 16;
constexpr size_t kSectionLengthOffset = 32;
// A section header stores its payload length in 32 bits, so AppendPayload refuses to grow a
// section past this.
constexpr uint64_t kMaxPayload = 0xFFFFFFFFull;
// Together with the 2-byte block header this fills 8192 bytes. It leaves far more room than
// deflate needs for a 4096-byte chunk that does not shrink, so the stream can reach its end and
// its size can be compared with the raw size.
constexpr uint32_t kDeflateArea = 8190;
constexpr int kDeflateLevel = 5;
// A block is a 2-byte header and at least one data byte.
constexpr uint64_t kMinBlockBytes = 3;
constexpr int kInflateStreamEnd = 1;

RdfFileHeader FreshHeader(uint32_t kind) {
    RdfFileHeader h{};
    h.fileGuid = kRdfFileGuid;
    h.stateKind = kind;
    return h;
}

}  // namespace

// Fields are placed one by one at fixed offsets in little-endian order, so the file does not
// depend on the struct's padding or the host's byte order. DecodeRdfHeader must mirror each
// offset.
void EncodeRdfHeader(const RdfFileHeader& header, uint8_t out[kRdfHeaderSize]) {
    velta::ByteWriter w(out, kRdfHeaderSize);
    w.bytes(0, header.fileGuid.bytes, 16);
    w.le32(kHeaderKindOffset, header.stateKind);
    w.le32(kHeaderLengthOffset, header.descriptionLength);
    w.bytes(kHeaderTextOffset, header.description, kRdfMaxDescription);
}

// Decodes without judging: the signature, the state kind range and the description length are left
// to the callers to check.
RdfFileHeader DecodeRdfHeader(const uint8_t in[kRdfHeaderSize]) {
    velta::ByteReader r(in, kRdfHeaderSize);
    RdfFileHeader h{};
    r.bytes(0, h.fileGuid.bytes, 16);
    h.stateKind = r.le32(kHeaderKindOffset);
    h.descriptionLength = r.le32(kHeaderLengthOffset);
    r.bytes(kHeaderTextOffset, h.description, kRdfMaxDescription);
    return h;
}

CRSData::CRSData(Mode mode) : m_mode(mode), m_buffer(new uint8_t[kRdfIoBufferSize]) {}

CRSData::~CRSData() {
    if (m_fd >= 0) ::close(m_fd);
}

// Records the code before throwing, so a caller that swallows the exception still meets it at the
// next ThrowPending. Only Open clears it.
void CRSData::Fail(int code) {
    m_pendingError = code;
    throw CRSException(code);
}

void CRSData::ThrowPending() {
    if (m_pendingError != 0) throw CRSException(m_pendingError);
}

// Loops because pwrite may store fewer bytes than asked. Only the first failure's errno is kept,
// and a write that makes no progress counts as EIO, so WriteFailed reports it even if the caller
// ignores the result.
bool CRSData::WriteAt(const void* data, uint64_t length, uint64_t offset) {
    const uint8_t* p = static_cast<const uint8_t*>(data);
    while (length > 0) {
        const ssize_t n = ::pwrite(m_fd, p, length, static_cast<off_t>(offset));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (m_writeErrno == 0) m_writeErrno = n < 0 && errno != 0 ? errno : EIO;
            return false;
        }
        p += n;
        length -= static_cast<uint64_t>(n);
        offset += static_cast<uint64_t>(n);
    }
    return true;
}

// A short count means end of file, a read error or no open file; callers compare it with the
// length they asked for. Offsets above INT64_MAX are turned away first because off_t is signed.
uint64_t CRSData::ReadAt(void* data, uint64_t length, uint64_t offset) {
    if (m_fd < 0 || offset > static_cast<uint64_t>(INT64_MAX)) return 0;
    uint8_t* p = static_cast<uint8_t*>(data);
    uint64_t done = 0;
    while (done < length) {
        const ssize_t n = ::pread(m_fd, p + done, length - done, static_cast<off_t>(offset + done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += static_cast<uint64_t>(n);
    }
    return done;
}

bool CRSData::Open(const char* path, bool create) {
    if (path == nullptr || path[0] == '\0') return false;
    // Close may itself set m_writeErrno, so both error fields are cleared after it. An empty path
    // returns before this point and leaves the current file open.
    Close();
    // A failed load must not poison every later save and load of the process.
    m_pendingError = 0;
    m_writeErrno = 0;
    if (m_mode == kReader) {
        m_fd = ::open(path, O_RDONLY | O_CLOEXEC);
    } else {
        // The writer also needs read access, since SetStateKind and SetDescription read the header
        // back before changing it. Without create, existing sections stay and new ones are
        // appended.
        m_fd = ::open(path, O_RDWR | O_CREAT | O_CLOEXEC | (create ? O_TRUNC : 0), 0644);
    }
    return m_fd >= 0;
}

// Does not finish an open section: CloseSection has to come first, or the buffered bytes are
// dropped. The result is true even when the close fails; a writer's failure shows in WriteFailed.
bool CRSData::Close() {
    if (m_sectionStart >= 0 && m_mode == kWriter) DebugTrace("scan state closed with a section still open; its data is lost\n");
    // Some file systems report a failed write only when the file is closed.
    if (m_fd >= 0 && ::close(m_fd) != 0 && m_mode == kWriter && m_writeErrno == 0) m_writeErrno = errno != 0 ? errno : EIO;
    m_fd = -1;
    ResetSectionState();
    return true;
}

bool CRSData::IsValidFile() {
    uint8_t raw[kRdfHeaderSize];
    if (ReadAt(raw, kRdfHeaderSize, 0) != kRdfHeaderSize) return false;
    const RdfFileHeader h = DecodeRdfHeader(raw);
    return h.fileGuid == kRdfFileGuid && h.stateKind >= 1 && h.stateKind <= kRdfMaxStateKind;
}

bool CRSData::WriteHeader(const RdfFileHeader* header) {
    if (m_mode != kWriter || header == nullptr) return false;
    if (m_fd < 0) {
        if (m_writeErrno == 0) m_writeErrno = EBADF;
        return false;
    }
    uint8_t raw[kRdfHeaderSize];
    EncodeRdfHeader(*header, raw);
    return WriteAt(raw, kRdfHeaderSize, 0);
}

bool CRSData::ReadHeader(RdfFileHeader* header) {
    if (header == nullptr) return false;
    uint8_t raw[kRdfHeaderSize];
    if (ReadAt(raw, kRdfHeaderSize, 0) != kRdfHeaderSize) return false;
    *header = DecodeRdfHeader(raw);
    return true;
}

// Returns 0 when the header cannot be read in full, but throws for a kind above the maximum. That
// error then blocks later calls until the file is opened again.
uint32_t CRSData::GetStateKind() {
    ThrowPending();
    if (m_mode != kReader) Fail(kRdfErrorMode);
    RdfFileHeader h;
    if (!ReadHeader(&h)) return 0;
    if (h.stateKind > kRdfMaxStateKind) Fail(kRdfErrorRange);
    return h.stateKind;
}

// Keeps an existing header's description and replaces only the kind. On a new file the read falls
// short, so a fresh header with an empty description is written.
bool CRSData::SetStateKind(uint32_t kind) {
    ThrowPending();
    if (m_mode != kWriter) Fail(kRdfErrorMode);
    RdfFileHeader h;
    // Zero bytes ahead of the first section are not a header to keep.
    if (ReadHeader(&h) && h.fileGuid == kRdfFileGuid) {
        h.stateKind = kind;
    } else {
        h = FreshHeader(kind);
    }
    return WriteHeader(&h);
}

// Needs a complete header in the file, so on a new file SetStateKind has to run first. Longer text
// is cut at kRdfMaxDescription bytes, and the old text is zeroed so that none of it remains behind
// a shorter one.
bool CRSData::SetDescription(const char* text) {
    ThrowPending();
    if (m_mode != kWriter) Fail(kRdfErrorMode);
    RdfFileHeader h;
    if (text == nullptr || !ReadHeader(&h)) return false;
    const size_t n = std::min<size_t>(std::strlen(text), kRdfMaxDescription);
    std::memset(h.description, 0, sizeof h.description);
    std::memcpy(h.description, text, n);
    h.descriptionLength = static_cast<uint32_t>(n);
    return WriteHeader(&h);
}

bool CRSData::GetDescription(char* out, int outSize) {
    if (out == nullptr || outSize <= 0) return false;
    ThrowPending();
    if (m_mode != kReader) Fail(kRdfErrorMode);
    RdfFileHeader h;
    if (!ReadHeader(&h)) return false;
    if (h.descriptionLength > kRdfMaxDescription) Fail(kRdfErrorRange);
    // One byte is reserved for the terminator, since the stored text has none when it fills its
    // field. With outSize 11 and a 20-byte description, 10 bytes are copied and out[10] becomes
    // zero.
    const size_t n = std::min<size_t>(h.descriptionLength, static_cast<size_t>(outSize) - 1);
    std::memcpy(out, h.description, n);
    out[n] = '\0';
    return true;
}

bool CRSData::OpenSection(const RdfGuid* id) {
    ThrowPending();
    if (m_sectionStart >= 0) CloseSection();
    if (id == nullptr) Fail(kRdfErrorNoSection);
    if (m_mode == kWriter) {
        struct stat st;
        if (m_fd < 0 || ::fstat(m_fd, &st) != 0) Fail(kRdfErrorWrite);
        // Sections are appended at the end of the file but never inside the header area. In an
        // empty file the first section starts at 124, and the gap before it reads as zeros until a
        // header is written.
        const uint64_t at = std::max<uint64_t>(static_cast<uint64_t>(st.st_size), kRdfHeaderSize);
        velta::ByteWriter w(m_sectionHeader, kRdfSectionHeaderSize);
        w.bytes(0, kRdfFileGuid.bytes, 16);
        w.bytes(kSectionGuidOffset, id->bytes, 16);
        // The length is unknown until the section is closed, so zero stands here meanwhile. If
        // CloseSection never replaces it, a later walk looks for the next header right where the
        // payload begins.
        w.le32(kSectionLengthOffset, 0);
        if (!WriteAt(m_sectionHeader, kRdfSectionHeaderSize, at)) Fail(kRdfErrorWrite);
        m_sectionStart = static_cast<int64_t>(at);
        m_payloadLength = 0;
        return true;
    }
    // The whole chain is walked every time: a file whose sections do not end where it ends is refused whichever
    // section is asked for.
    struct stat st;
    if (m_fd < 0 || ::fstat(m_fd, &st) != 0 || st.st_size < 0) {
        ResetSectionState();
        Fail(kRdfErrorNoSection);
    }
    std::optional<RdfSectionHead> found;
    std::string error;
    const int broken = WalkRdfSections(
        static_cast<uint64_t>(st.st_size), [this](void* out, size_t n, uint64_t at) { return ReadAt(out, n, at) == n; },
        [&](const RdfSectionHead& s) {
            // When several sections share an id, the first one wins. Returning true regardless
            // keeps the walk going to the end of the file.
            if (!found && s.id == *id) found = s;
            return true;
        },
        error);
    // Clears the state before any Fail below, so a refused file or a missing id leaves no section
    // open.
    ResetSectionState();
    if (broken != 0) {
        DebugTrace("scan state refused: %s\n", error.c_str());
        Fail(broken);
    }
    if (!found) Fail(kRdfErrorNoSection);
    velta::ByteWriter w(m_sectionHeader, kRdfSectionHeaderSize);
    w.bytes(0, kRdfFileGuid.bytes, 16);
    w.bytes(kSectionGuidOffset, found->id.bytes, 16);
    w.le32(kSectionLengthOffset, found->payloadBytes);
    m_sectionStart = static_cast<int64_t>(found->offset);
    m_payloadLength = found->payloadBytes;
    m_consumed = 0;
    return true;
}

// The header is rewritten with the final length only after the flush has succeeded. After any
// pending error the length stays zero. The state is reset before the error is thrown, so the
// object is never left holding a half-closed section.
bool CRSData::CloseSection() {
    if (m_sectionStart >= 0 && m_mode == kWriter && m_pendingError == 0) {
        if (m_fill > 0) Flush();
        if (m_pendingError == 0) {
            velta::ByteWriter w(m_sectionHeader, kRdfSectionHeaderSize);
            w.le32(kSectionLengthOffset, static_cast<uint32_t>(m_payloadLength));
            if (!WriteAt(m_sectionHeader, kRdfSectionHeaderSize, static_cast<uint64_t>(m_sectionStart))) m_pendingError = kRdfErrorWrite;
        }
    }
    ResetSectionState();
    ThrowPending();
    return true;
}

// Bytes still in the buffer are discarded, so a writer must flush first. The virtual
// ResetBlockState lets CRSDataEx drop its decoded block too, which would otherwise be served as
// the start of the next section.
void CRSData::ResetSectionState() {
    std::memset(m_sectionHeader, 0, sizeof m_sectionHeader);
    m_sectionStart = -1;
    m_payloadLength = 0;
    m_consumed = 0;
    m_fill = 0;
    m_position = 0;
    ResetBlockState();
}

uint32_t CRSData::GetSectionSize() {
    if (m_sectionStart < 0) Fail(kRdfErrorNotOpen);
    return static_cast<uint32_t>(m_payloadLength);
}

bool CRSData::AppendPayload(const void* data, uint64_t length) {
    if (m_payloadLength + length > kMaxPayload) return false;
    // The end of the payload is computed from the section's start, not taken from a file position,
    // so header writes in between do no harm. m_payloadLength grows only after the whole write
    // succeeded.
    const uint64_t at = static_cast<uint64_t>(m_sectionStart) + kRdfSectionHeaderSize + m_payloadLength;
    if (!WriteAt(data, length, at)) return false;
    m_payloadLength += length;
    return true;
}

bool CRSData::Read(void* data, uint32_t length) {
    ThrowPending();
    if (m_mode != kReader) Fail(kRdfErrorMode);
    if (m_sectionStart < 0) Fail(kRdfErrorNotOpen);
    // m_consumed never exceeds m_payloadLength, so the subtraction cannot wrap, and a read cannot
    // run on into the next section's header.
    if (length > m_payloadLength - m_consumed) Fail(kRdfErrorShortData);
    const uint64_t at = static_cast<uint64_t>(m_sectionStart) + kRdfSectionHeaderSize + m_consumed;
    if (ReadAt(data, length, at) != length) Fail(kRdfErrorShortData);
    m_consumed += length;
    return true;
}

bool CRSData::Write(const void* data, uint32_t length) {
    ThrowPending();
    if (m_mode != kWriter) Fail(kRdfErrorMode);
    if (m_sectionStart < 0) Fail(kRdfErrorNotOpen);
    if (!AppendPayload(data, length)) Fail(kRdfErrorWrite);
    return true;
}

// This class writes straight to the file and buffers nothing, so there is only the error state to
// report.
bool CRSData::Flush() { return m_pendingError == 0; }

int WalkRdfSections(uint64_t fileSize, const RdfReadAt& readAt, const std::function<bool(const RdfSectionHead&)>& each,
                    std::string& error) {
    const auto at = [&error](const char* what, uint64_t offset) {
        char text[96];
        std::snprintf(text, sizeof text, "%s at offset %llu", what, static_cast<unsigned long long>(offset));
        error = text;
    };
    // Every step moves forward by at least a header, so the walk ends at the end of the file.
    for (uint64_t offset = kRdfHeaderSize; offset < fileSize;) {
        uint8_t raw[kRdfSectionHeaderSize];
        // The size test comes first and keeps the later subtraction of the header size from
        // wrapping. Ten stray bytes after the last section end up here as a truncated header.
        if (fileSize - offset < kRdfSectionHeaderSize || !readAt(raw, sizeof raw, offset)) {
            at("truncated section header", offset);
            return kRdfErrorShortData;
        }
        if (std::memcmp(raw, kRdfFileGuid.bytes, 16) != 0) {
            at("section header without the file signature", offset);
            return kRdfErrorDamaged;
        }
        RdfSectionHead s{};
        s.offset = offset;
        std::memcpy(s.id.bytes, raw + kSectionGuidOffset, 16);
        s.payloadBytes = velta::ByteReader(raw, sizeof raw).le32(kSectionLengthOffset);
        // Checked before the section is handed to the callback, so each section it sees lies
        // wholly inside the file, and the step below cannot pass fileSize.
        if (s.payloadBytes > fileSize - offset - kRdfSectionHeaderSize) {
            at("section payload runs past the end of the file", offset);
            return kRdfErrorShortData;
        }
        if (!each(s)) return -1;
        offset += kRdfSectionHeaderSize + s.payloadBytes;
    }
    return 0;
}

bool DecodeRdfBlock(uint16_t header, const uint8_t* data, uint32_t stored, bool lastOfSection, IDecompressor& inflater,
                    uint8_t* out, uint32_t& outLength) {
    outLength = 0;
    // The three reserved bits must be zero, which catches many damaged headers before any
    // inflating is done.
    if ((header & kRdfBlockReservedBits) != 0 || stored == 0 || stored > kRdfChunkSize) return false;
    // The inflater runs for raw blocks as well, because their bytes must be shown not to be a
    // complete stream. Whatever it leaves in out is then overwritten by the raw copy.
    if (inflater.Init() != 0) return false;
    inflater.SetInput(data, stored);
    inflater.SetOutput(out, kRdfChunkSize);
    // Only the stream's end has checked its Adler-32; a stream cut short or followed by bytes is damage.
    const bool whole = inflater.Run() == kInflateStreamEnd && inflater.GetAvailIn() == 0;
    outLength = kRdfChunkSize - inflater.GetAvailOut();
    inflater.End();
    if ((header & kRdfBlockCompressed) == 0) {
        // A raw block is a chunk the stream could not shrink; one that is exactly a checked zlib stream is a
        // compressed block whose flag was lost.
        if (whole) return false;
        std::memcpy(out, data, stored);
        outLength = stored;
    } else if (!whole || outLength == 0) {
        return false;
    }
    // A short chunk is accepted only at the end of a section; anywhere else it means that bytes
    // are missing.
    return lastOfSection || outLength == kRdfChunkSize;
}

CRSDataEx::CRSDataEx(Mode mode) : CRSData(mode) {}

// Defined here because the header only forward-declares ICompressor and IDecompressor, and
// unique_ptr needs the complete types to delete them.
CRSDataEx::~CRSDataEx() = default;

void CRSDataEx::ResetBlockState() {
    m_blockLength = 0;
    m_blockPosition = 0;
}

// Stores one chunk of 1 to 4096 bytes, deflated only if that is smaller. The header holds the
// stored size minus one: a chunk deflated to 1000 bytes gets 999 with the flag, 0x83E7, and a raw
// full chunk gets 0x0FFF. If the compressor is missing or fails, the chunk goes out raw.
bool CRSDataEx::WriteBlock(const uint8_t* chunk, uint32_t n) {
    uint8_t out[2 + kDeflateArea];
    uint32_t compressed = 0;
    if (!m_compressor) m_compressor.reset(CreateZlibCompressor());
    if (m_compressor && m_compressor->Init(kDeflateLevel, 0) == 0) {
        m_compressor->SetInput(chunk, n);
        m_compressor->SetOutput(out + 2, kDeflateArea);
        int rc = 0;
        while (rc == 0 && m_compressor->HasInput() > 0 && m_compressor->GetAvailOut() > 0) rc = m_compressor->Code(false);
        while (rc == 0 && m_compressor->GetAvailOut() > 0) rc = m_compressor->Code(true);
        // Only a finished stream counts. Any other result leaves compressed at 0, which selects
        // the raw form.
        if (rc == 1) compressed = kDeflateArea - m_compressor->GetAvailOut();
        m_compressor->End();
    }
    velta::ByteWriter w(out, 2);
    if (compressed > 0 && compressed < n) {
        w.le16(0, static_cast<uint16_t>((compressed - 1) | kRdfBlockCompressed));
        return AppendPayload(out, 2 + compressed);
    }
    w.le16(0, static_cast<uint16_t>(n - 1));
    std::memcpy(out + 2, chunk, n);
    return AppendPayload(out, 2 + n);
}

// Cuts the buffer into chunks, the last of which may be short. It must therefore run with a partly
// filled chunk only at the end of a section, since DecodeRdfBlock refuses a short block that has
// others after it. False also means there was nothing to flush.
bool CRSDataEx::Flush() {
    if (m_fill == 0 || m_sectionStart < 0) return false;
    for (uint32_t at = 0; at < m_fill; at += kRdfChunkSize) {
        const uint32_t n = std::min(kRdfChunkSize, m_fill - at);
        if (!WriteBlock(m_buffer.get() + at, n)) {
            m_fill = 0;
            m_pendingError = kRdfErrorWrite;
            return false;
        }
    }
    m_fill = 0;
    return true;
}

bool CRSDataEx::Write(const void* data, uint32_t length) {
    ThrowPending();
    if (m_mode != kWriter) Fail(kRdfErrorMode);
    if (m_sectionStart < 0) Fail(kRdfErrorNotOpen);
    const uint8_t* p = static_cast<const uint8_t*>(data);
    while (length > 0) {
        const uint32_t n = std::min(length, kRdfIoBufferSize - m_fill);
        std::memcpy(m_buffer.get() + m_fill, p, n);
        m_fill += n;
        p += n;
        length -= n;
        // The buffer holds 524288 bytes, exactly 128 chunks, so a flush from here never produces a
        // short block. The remainder waits for CloseSection.
        if (m_fill == kRdfIoBufferSize && !Flush()) Fail(kRdfErrorWrite);
    }
    return true;
}

// Moves the unparsed tail to the front and tops the buffer up from the file. m_consumed counts
// bytes loaded into the buffer, not bytes parsed, so it gives the file position of the next load.
// A short read is not reported here; FetchBlock notices the missing bytes.
void CRSDataEx::Refill() {
    const uint32_t left = m_fill - m_position;
    std::memmove(m_buffer.get(), m_buffer.get() + m_position, left);
    m_fill = left;
    m_position = 0;
    const uint64_t want = std::min<uint64_t>(kRdfIoBufferSize - m_fill, m_payloadLength - m_consumed);
    const uint64_t at = static_cast<uint64_t>(m_sectionStart) + kRdfSectionHeaderSize + m_consumed;
    const uint64_t got = want > 0 ? ReadAt(m_buffer.get() + m_fill, want, at) : 0;
    m_fill += static_cast<uint32_t>(got);
    m_consumed += got;
}

void CRSDataEx::FetchBlock() {
    // Two bytes would be a header without data, and a block has at least one data byte, so more is
    // loaded even then.
    if (m_fill - m_position <= 2) Refill();
    if (m_fill - m_position < 2) Fail(kRdfErrorShortData);
    velta::ByteReader r(m_buffer.get() + m_position, 2);
    const uint16_t header = r.le16(0);
    const uint32_t stored = (header & kRdfBlockLengthMask) + 1u;
    // The block may straddle the end of the buffer. Refill keeps its first part, and a block of at
    // most 4098 bytes always fits, so one refill is enough unless the payload ends early.
    if (m_fill - m_position < stored + 2) {
        Refill();
        if (m_fill - m_position < stored + 2) Fail(kRdfErrorShortData);
    }
    // Taken only now because Refill moves the bytes and resets m_position.
    const uint8_t* data = m_buffer.get() + m_position + 2;
    // Refills never read past the payload, so the block is the section's last when nothing follows it.
    const bool last = m_position + 2 + stored == m_fill && m_consumed == m_payloadLength;
    if (!m_decompressor) m_decompressor.reset(CreateZlibDecompressor());
    if (!m_decompressor || !DecodeRdfBlock(header, data, stored, last, *m_decompressor, m_block, m_blockLength)) {
        // DecodeRdfBlock may have set the length before refusing the block, so it is cleared to
        // keep damaged bytes from being served.
        m_blockLength = 0;
        m_blockPosition = 0;
        Fail(kRdfErrorDamaged);
    }
    m_position += stored + 2;
    m_blockPosition = 0;
}

bool CRSDataEx::Read(void* data, uint32_t length) {
    ThrowPending();
    if (m_mode != kReader) Fail(kRdfErrorMode);
    if (m_sectionStart < 0) Fail(kRdfErrorNotOpen);
    uint8_t* p = static_cast<uint8_t*>(data);
    while (length > 0) {
        // A successful fetch yields at least one byte, so the loop always advances. When the
        // payload runs out, FetchBlock throws, and data may already be partly filled.
        if (m_blockPosition >= m_blockLength) {
            FetchBlock();
            continue;
        }
        const uint32_t n = std::min(length, m_blockLength - m_blockPosition);
        std::memcpy(p, m_block + m_blockPosition, n);
        m_blockPosition += n;
        p += n;
        length -= n;
    }
    return true;
}

// An upper limit on what can still be read, not an exact count. Each block takes at least 3 stored
// bytes and yields at most 4096, so 10 unparsed bytes count as 4 blocks or 16384 bytes, plus what
// is left of the decoded block.
uint64_t CRSDataEx::GetReadableBound() {
    if (m_mode != kReader || m_sectionStart < 0) return 0;
    const uint64_t unparsed = (m_fill - m_position) + (m_payloadLength - m_consumed);
    return (m_blockLength - m_blockPosition) + (unparsed + kMinBlockBytes - 1) / kMinBlockBytes * kRdfChunkSize;
}

// All callers share one open file and one open section, and nothing here locks them, so one user
// must finish before another starts.
CRSDataEx* GetRdfReader() {
    static CRSDataEx reader(CRSData::kReader);
    return &reader;
}

CRSDataEx* GetRdfWriter() {
    static CRSDataEx writer(CRSData::kWriter);
    return &writer;
}

namespace rdf {

// The results of Write and Read are not checked in these helpers because both classes here report
// failure by throwing.
void PutU16(IRSData* s, uint16_t v) {
    uint8_t b[2];
    velta::ByteWriter(b, 2).le16(0, v);
    s->Write(b, 2);
}

void PutU32(IRSData* s, uint32_t v) {
    uint8_t b[4];
    velta::ByteWriter(b, 4).le32(0, v);
    s->Write(b, 4);
}

void PutU64(IRSData* s, uint64_t v) {
    uint8_t b[8];
    velta::ByteWriter(b, 8).le64(0, v);
    s->Write(b, 8);
}

uint8_t GetU8(IRSData* s) {
    uint8_t b = 0;
    s->Read(&b, 1);
    return b;
}

uint16_t GetU16(IRSData* s) {
    uint8_t b[2];
    s->Read(b, 2);
    return velta::ByteReader(b, 2).le16(0);
}

uint32_t GetU32(IRSData* s) {
    uint8_t b[4];
    s->Read(b, 4);
    return velta::ByteReader(b, 4).le32(0);
}

uint64_t GetU64(IRSData* s) {
    uint8_t b[8];
    s->Read(b, 8);
    return velta::ByteReader(b, 8).le64(0);
}

void GetBytes(IRSData* s, uint64_t length, std::vector<uint8_t>& out) {
    constexpr uint64_t kStep = 65536;
    out.clear();
    // The length usually comes from the file itself, so it is tested before memory is reserved for
    // it. Throwing directly, not through Fail, leaves no pending error in the stream.
    if (length > s->GetReadableBound()) throw CRSException(kRdfErrorShortData);
    while (out.size() < length) {
        // The vector grows only as data really arrives: 150000 bytes are read as 65536, 65536 and
        // 18928.
        const uint64_t n = std::min<uint64_t>(kStep, length - out.size());
        const size_t at = out.size();
        out.resize(at + n);
        s->Read(out.data() + at, static_cast<uint32_t>(n));
    }
}

}  // namespace rdf
