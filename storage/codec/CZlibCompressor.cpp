// The zlib pair of the disk-image blocks and the scan-state file.
#include "CZlibCompressor.h"

#include <cstring>

namespace {

// Packs and unpacks zlib streams directly between the caller's buffers. Window bits of 15 mean a
// 32 KiB window and, being positive and below 16, the zlib header and checksum; both directions
// use the same constant and so agree on the format. Init must come before the buffers are set,
// because the compressor ignores them without a stream and the decompressor's Init clears them.
constexpr int kWindowBits = 15;
constexpr int kMemoryLevel = 8;
constexpr int kDefaultLevel = 6;

}  // namespace

int CZlibCompressor::Init(int level, uint32_t /*dictionarySize*/) {
    End();
    // -1 becomes 6 before the range test, which would otherwise refuse it; 0 is valid and stores
    // without compressing.
    if (level == -1) level = kDefaultLevel;
    if (level < 0 || level > 9) return Z_STREAM_ERROR;
    m_stream = std::make_unique<z_stream>();
    const int rc = deflateInit2(m_stream.get(), level, Z_DEFLATED, kWindowBits, kMemoryLevel, Z_DEFAULT_STRATEGY);
    if (rc != Z_OK) m_stream.reset();
    return rc;
}

int CZlibCompressor::End() {
    if (!m_stream) return 0;
    // deflateEnd gives Z_DATA_ERROR, -3, when a stream is dropped before it is finished, yet frees
    // its memory; Init ignores this result.
    const int rc = deflateEnd(m_stream.get());
    m_stream.reset();
    return rc;
}

int CZlibCompressor::Code(bool finish) {
    if (!m_stream) return Z_STREAM_ERROR;
    // deflate's Z_OK and Z_STREAM_END are already the 0 and 1 of the interface. A call without
    // output room gives Z_BUF_ERROR, which is negative and so reads as an error.
    return deflate(m_stream.get(), finish ? Z_FINISH : Z_NO_FLUSH);
}

void CZlibCompressor::SetInput(const void* data, uint32_t length) {
    if (!m_stream) return;
    m_stream->next_in = static_cast<Bytef*>(const_cast<void*>(data));
    m_stream->avail_in = length;
}

void CZlibCompressor::SetOutput(void* data, uint32_t room) {
    if (!m_stream) return;
    m_stream->next_out = static_cast<Bytef*>(data);
    m_stream->avail_out = room;
}

void* CZlibCompressor::GetOutPtr() { return m_stream ? m_stream->next_out : nullptr; }
uint32_t CZlibCompressor::HasInput() { return m_stream ? m_stream->avail_in : 0; }
uint32_t CZlibCompressor::GetAvailOut() { return m_stream ? m_stream->avail_out : 0; }

const char* CZlibCompressor::GetErrorText(int code) {
    switch (code) {
    case -6: return "version error";
    case -5: return "buffer error - bad call";
    case -4: return "not enough memory";
    case -3: return "data error";
    case -2: return "invalid stream - bad call";
    default: return "unknown error";
    }
}

czlibdecompressor::czlibdecompressor() { std::memset(&m_stream, 0, sizeof m_stream); }

int czlibdecompressor::Init() {
    End();
    std::memset(&m_stream, 0, sizeof m_stream);
    const int rc = inflateInit2(&m_stream, kWindowBits);
    m_initialised = rc == Z_OK;
    return rc;
}

void czlibdecompressor::SetInput(const void* data, uint32_t length) {
    m_stream.next_in = static_cast<Bytef*>(const_cast<void*>(data));
    m_stream.avail_in = length;
}

void czlibdecompressor::SetOutput(void* data, uint32_t room) {
    m_stream.next_out = static_cast<Bytef*>(data);
    m_stream.avail_out = room;
}

int czlibdecompressor::Run() {
    if (!m_initialised) return Z_STREAM_ERROR;
    // Gives 1 at the stream's end; Z_BUF_ERROR, -5, means that no progress was possible with the
    // present buffers.
    return inflate(&m_stream, Z_NO_FLUSH);
}

int czlibdecompressor::End() {
    if (!m_initialised) return 0;
    // Cleared before the release, so a second End, such as the destructor's, does nothing.
    m_initialised = false;
    return inflateEnd(&m_stream);
}
