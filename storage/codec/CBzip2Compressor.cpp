// The bzip2 pair; the image reader decodes bzip2 blocks, nothing offers writing them.
#include "CBzip2Compressor.h"

#include <cstring>

// Passes caller-owned memory through libbzip2 in both directions, keeping no copy of the data.
// Packing runs Init, SetInput and SetOutput, then Code until it returns 1; a null m_stream means
// nothing is running, so buffers set before Init are dropped. A level outside libbzip2's 1 to 9
// makes Init fail and leaves m_stream null. Unpacking keeps the same order with Run, guarded by
// m_initialised instead of a pointer.
int CBzip2Compressor::Init(int level, uint32_t /*dictionarySize*/) {
    End();
    m_lastResult = 0;
    m_stream = std::make_unique<bz_stream>();
    const int rc = BZ2_bzCompressInit(m_stream.get(), level, 0, 0);
    if (rc != BZ_OK) m_stream.reset();
    return rc;
}

int CBzip2Compressor::End() {
    if (!m_stream) return 0;
    const int rc = BZ2_bzCompressEnd(m_stream.get());
    m_stream.reset();
    return rc;
}

int CBzip2Compressor::Code(bool finish) {
    // The end is reported one call late: the call in which libbzip2 gives BZ_STREAM_END returns 0,
    // and the next finishing call returns 1 without entering the library.
    if (m_lastResult == BZ_STREAM_END && finish) return 1;
    if (!m_stream) return BZ_SEQUENCE_ERROR;
    m_lastResult = BZ2_bzCompress(m_stream.get(), finish ? BZ_FINISH : BZ_RUN);
    return m_lastResult < 0 ? m_lastResult : 0;
}

void CBzip2Compressor::SetInput(const void* data, uint32_t length) {
    if (!m_stream) return;
    m_stream->next_in = static_cast<char*>(const_cast<void*>(data));
    m_stream->avail_in = length;
}

void CBzip2Compressor::SetOutput(void* data, uint32_t room) {
    if (!m_stream) return;
    m_stream->next_out = static_cast<char*>(data);
    m_stream->avail_out = room;
}

void* CBzip2Compressor::GetOutPtr() { return m_stream ? m_stream->next_out : nullptr; }
uint32_t CBzip2Compressor::HasInput() { return m_stream ? m_stream->avail_in : 0; }
uint32_t CBzip2Compressor::GetAvailOut() { return m_stream ? m_stream->avail_out : 0; }

const char* CBzip2Compressor::GetErrorText(int code) {
    switch (code) {
    case -9: return "config error";
    case -3: return "not enough memory";
    case -2: return "parameter error - bad call";
    case -1: return "sequence error - bad call";
    default: return "unknown error";
    }
}

cbzip2decompressor::cbzip2decompressor() { std::memset(&m_stream, 0, sizeof m_stream); }

int cbzip2decompressor::Init() {
    End();
    // Zeroed allocator pointers make libbzip2 use malloc and free. End has to run first, since
    // clearing a live stream would lose its state memory.
    std::memset(&m_stream, 0, sizeof m_stream);
    const int rc = BZ2_bzDecompressInit(&m_stream, 0, 0);
    m_initialised = rc == BZ_OK;
    return rc;
}

void cbzip2decompressor::SetInput(const void* data, uint32_t length) {
    m_stream.next_in = static_cast<char*>(const_cast<void*>(data));
    m_stream.avail_in = length;
}

void cbzip2decompressor::SetOutput(void* data, uint32_t room) {
    m_stream.next_out = static_cast<char*>(data);
    m_stream.avail_out = room;
}

int cbzip2decompressor::Run() {
    if (!m_initialised) return BZ_SEQUENCE_ERROR;
    // Library codes pass through unchanged, so the end of the stream shows as BZ_STREAM_END, 4,
    // and not as 1.
    return BZ2_bzDecompress(&m_stream);
}

int cbzip2decompressor::End() {
    if (!m_initialised) return 0;
    m_initialised = false;
    return BZ2_bzDecompressEnd(&m_stream);
}
