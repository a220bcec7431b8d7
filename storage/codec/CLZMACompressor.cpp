// LZMA blocks: properties byte and u32 dictionary size, then LZMA1 data ended by the end marker.
#include "CLZMACompressor.h"

#include <cstdlib>
#include <cstring>

namespace {

// Turns bytes into LZMA1 blocks and back through liblzma's raw coder. Init builds the 5 header
// bytes, and Code writes them out before it runs the coder; on the way back Run gathers those 5
// bytes, sets up the decoder from them and decodes what follows. Both classes keep their own
// buffer pointers, lend them to the lzma_stream for a call and copy them back, so header bytes can
// pass outside liblzma. When packing, set the buffers after Init, which clears them.
constexpr uint32_t kFastBytes = 64;
// 8 MiB, taken when the caller passes 0 as the dictionary size.
constexpr uint32_t kDefaultDictionary = 1u << 23;
// A block never refers back further than the bytes it has produced, so a stored dictionary size above this only
// wastes memory; a damaged header could otherwise ask for 4 GiB per block.
constexpr uint32_t kMaxDecoderDictionary = 1u << 24;

// Negative codes of our own: the error values of lzma_ret are positive and would look like
// progress to a caller that tests for below 0.
enum LzmaWrapperError {
    kLzmaBadCall = -1,
    kLzmaInitFailed = -2,
    kLzmaIoError = -4,
    kLzmaNoMemory = -5,
};

int MapEncoderError(lzma_ret ret) { return ret == LZMA_MEM_ERROR ? kLzmaNoMemory : kLzmaIoError; }

}  // namespace

CLZMACompressor::CLZMACompressor() { m_stream = LZMA_STREAM_INIT; }

int CLZMACompressor::Init(int /*level*/, uint32_t dictionarySize) {
    End();
    lzma_options_lzma options;
    if (lzma_lzma_preset(&options, 6)) return kLzmaInitFailed;
    options.dict_size = dictionarySize != 0 ? dictionarySize : kDefaultDictionary;
    // A request for 1000 bytes becomes 4096, the least liblzma accepts; a request for 0 has
    // already become 8 MiB.
    if (options.dict_size < LZMA_DICT_SIZE_MIN) options.dict_size = LZMA_DICT_SIZE_MIN;
    options.mode = LZMA_MODE_NORMAL;
    options.nice_len = kFastBytes;
    lzma_filter filters[2] = {{LZMA_FILTER_LZMA1, &options}, {LZMA_VLI_UNKNOWN, nullptr}};
    // Encoded after the dictionary size is final, because the header carries it. The preset's lc
    // 3, lp 0 and pb 2 give the first byte (2 * 5 + 0) * 9 + 3 = 93.
    if (lzma_properties_encode(&filters[0], m_header) != LZMA_OK) return kLzmaInitFailed;
    m_stream = LZMA_STREAM_INIT;
    // Raw LZMA1 always ends its data with the end marker, since no size is stored.
    const lzma_ret ret = lzma_raw_encoder(&m_stream, filters);
    if (ret != LZMA_OK) return ret == LZMA_MEM_ERROR ? kLzmaNoMemory : kLzmaInitFailed;
    m_running = true;
    m_finished = false;
    // The header is only marked as pending here, as there is no output buffer yet; Code writes it.
    m_headerLeft = kLzmaPropertiesSize;
    return 0;
}

// Also forgets the caller's buffers, so a block started by Init cannot run on pointers left from
// the one before.
int CLZMACompressor::End() {
    if (m_running) lzma_end(&m_stream);
    m_stream = LZMA_STREAM_INIT;
    m_running = false;
    m_in = nullptr;
    m_inLeft = 0;
    m_out = nullptr;
    m_outRoom = 0;
    return 0;
}

void CLZMACompressor::SetInput(const void* data, uint32_t length) {
    m_in = static_cast<const uint8_t*>(data);
    m_inLeft = length;
}

void CLZMACompressor::SetOutput(void* data, uint32_t room) {
    m_out = static_cast<uint8_t*>(data);
    m_outRoom = room;
}

// Copies as much of the header as fits and keeps the rest for the next call. With room for 3 bytes
// it writes bytes 0 to 2 and leaves m_headerLeft at 2, so the next call starts at offset 5 - 2 =
// 3.
void CLZMACompressor::FlushHeader() {
    const uint32_t n = m_headerLeft < m_outRoom ? m_headerLeft : m_outRoom;
    std::memcpy(m_out, m_header + (kLzmaPropertiesSize - m_headerLeft), n);
    m_out += n;
    m_outRoom -= n;
    m_headerLeft -= n;
}

int CLZMACompressor::Code(bool finish) {
    if (m_finished) return finish ? 0 : kLzmaBadCall;
    if (!m_running) return finish ? 0 : kLzmaBadCall;
    if (m_headerLeft > 0) FlushHeader();
    // The room ran out inside the header; the coder must not write until the header is complete,
    // so 0 asks for more room.
    if (m_headerLeft > 0) return 0;
    m_stream.next_in = m_in;
    m_stream.avail_in = m_inLeft;
    m_stream.next_out = m_out;
    m_stream.avail_out = m_outRoom;
    lzma_ret ret = LZMA_OK;
    // Run until the coder needs more input, more room, or has finished.
    while (true) {
        ret = lzma_code(&m_stream, finish ? LZMA_FINISH : LZMA_RUN);
        if (ret != LZMA_OK) break;
        if (m_stream.avail_out == 0) break;
        if (!finish && m_stream.avail_in == 0) break;
    }
    // HasInput, GetAvailOut and GetOutPtr read these members and not the stream, so they must be
    // brought up to date before each return below.
    m_in = m_stream.next_in;
    m_inLeft = static_cast<uint32_t>(m_stream.avail_in);
    m_out = m_stream.next_out;
    m_outRoom = static_cast<uint32_t>(m_stream.avail_out);
    if (ret == LZMA_STREAM_END) {
        m_finished = true;
        return 1;
    }
    // LZMA_BUF_ERROR means that no progress was possible, not that the stream is damaged; fresh
    // input or room lets it go on.
    if (ret == LZMA_OK || ret == LZMA_BUF_ERROR) return 0;
    return MapEncoderError(ret);
}

const char* CLZMACompressor::GetErrorText(int code) {
    switch (code) {
    case -5: return "not enough memory";
    case -4: return "input/output error";
    case -3: return "thread synchronization error";
    case -2: return "initialization failed";
    case -1: return "bad call";
    default: return "unknown error";
    }
}

clzmadecompressor::clzmadecompressor() { m_stream = LZMA_STREAM_INIT; }

clzmadecompressor::~clzmadecompressor() { Reset(); }

// Frees the decoder and forgets the header, so the next Run expects a new block's 5 bytes. The
// input and output pointers are left as they were, unlike in the encoder's End.
void clzmadecompressor::Reset() {
    if (m_decoderReady) lzma_end(&m_stream);
    m_stream = LZMA_STREAM_INIT;
    m_decoderReady = false;
    m_finished = false;
    m_headerHave = 0;
}

int clzmadecompressor::Init() {
    Reset();
    return 0;
}

void clzmadecompressor::SetInput(const void* data, uint32_t length) {
    m_in = static_cast<const uint8_t*>(data);
    m_inLeft = length;
}

void clzmadecompressor::SetOutput(void* data, uint32_t room) {
    m_out = static_cast<uint8_t*>(data);
    m_outRoom = room;
}

int clzmadecompressor::Run() {
    if (m_finished) return 1;
    // The properties header may arrive split over calls; the state is kept between them.
    while (m_headerHave < kLzmaPropertiesSize && m_inLeft > 0) {
        // If 2 bytes arrive first and 10 later, the second call takes 3 for the header and leaves
        // 7 for the decoder.
        m_header[m_headerHave++] = *m_in++;
        --m_inLeft;
    }
    if (m_headerHave < kLzmaPropertiesSize) return 0;
    if (!m_decoderReady) {
        lzma_filter filter = {LZMA_FILTER_LZMA1, nullptr};
        if (lzma_properties_decode(&filter, nullptr, m_header, kLzmaPropertiesSize) != LZMA_OK) return -1;
        auto* options = static_cast<lzma_options_lzma*>(filter.options);
        if (options->dict_size > kMaxDecoderDictionary) options->dict_size = kMaxDecoderDictionary;
        lzma_filter filters[2] = {filter, {LZMA_VLI_UNKNOWN, nullptr}};
        const lzma_ret ret = lzma_raw_decoder(&m_stream, filters);
        // lzma_properties_decode allocated the options with malloc, as no allocator was passed.
        // The decoder needs them only while it is set up, so they are freed before the result is
        // tested, on failure too.
        std::free(filter.options);
        if (ret != LZMA_OK) return -1;
        m_decoderReady = true;
    }
    m_stream.next_in = m_in;
    m_stream.avail_in = m_inLeft;
    m_stream.next_out = m_out;
    m_stream.avail_out = m_outRoom;
    const lzma_ret ret = lzma_code(&m_stream, LZMA_RUN);
    m_in = m_stream.next_in;
    m_inLeft = static_cast<uint32_t>(m_stream.avail_in);
    m_out = m_stream.next_out;
    m_outRoom = static_cast<uint32_t>(m_stream.avail_out);
    if (ret == LZMA_STREAM_END) {
        m_finished = true;
        return 1;
    }
    // Input that stops before the end marker gives 0 and not an error, so the caller has to notice
    // that it has nothing more to feed.
    if (ret == LZMA_OK || ret == LZMA_BUF_ERROR) return 0;
    return -1;
}
