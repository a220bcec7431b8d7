// The deflate walk: zlib's raw inflater fed window by window, its output only counted and checksummed.
#include "DeflateWalk.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <memory>
#include <span>

#include "AnalyserTools.h"
#include "SectorWindowReader.h"

namespace {

// Finds where a raw deflate stream ends by inflating it and keeping just the CRC and byte count of
// the output. Each pass takes a span at pos, feeds it to zlib, drains the output and moves pos by
// the input used; zlib's own state carries the stream across spans. The output budget belongs to
// the caller and shrinks across calls.
constexpr uint64_t kPumpEvery = 10;
constexpr size_t kInflateChunk = 64 * 1024;

// Negative window bits select raw deflate, without header or trailer. Copies are barred because
// two objects would end the same zlib state.
struct RawInflater {
    z_stream z{};
    bool open = false;
    RawInflater() { open = inflateInit2(&z, -MAX_WBITS) == Z_OK; }
    ~RawInflater() {
        if (open) inflateEnd(&z);
    }
    RawInflater(const RawInflater&) = delete;
    RawInflater& operator=(const RawInflater&) = delete;
};

}  // namespace

InflatedStream InflateFrom(SectorWindowReader& reader, uint64_t pos, uint64_t limit, uint64_t& outputBudget) {
    using Status = InflatedStream::Status;
    InflatedStream result;
    RawInflater stream;
    if (!stream.open) return result;
    auto out = std::make_unique<std::array<uint8_t, kInflateChunk>>();
    uLong crc = crc32(0, Z_NULL, 0);
    for (uint64_t step = 0;; ++step) {
        if (step % kPumpEvery == 0) PumpOneWindowMessage();
        // Checked only when more input is needed, so a stream ending exactly at limit still counts
        // as Ended.
        if (pos >= limit) {
            result.status = Status::TooLong;
            return result;
        }
        const std::span<const uint8_t> in = reader.GetSpan(pos);
        if (in.empty()) {
            result.status = Status::Unreadable;
            return result;
        }
        const uint64_t windowLeft = kRawWindowBytes - pos % kRawWindowBytes;
        const uint64_t n = std::min<uint64_t>({in.size(), windowLeft, limit - pos});
        stream.z.next_in = const_cast<Bytef*>(in.data());
        stream.z.avail_in = static_cast<uInt>(n);
        int status = Z_OK;
        // Inflate all of this stretch, and what zlib still holds of it, before the window moves on.
        while (status != Z_STREAM_END) {
            stream.z.next_out = out->data();
            stream.z.avail_out = static_cast<uInt>(out->size());
            status = inflate(&stream.z, Z_NO_FLUSH);
            // Not an error: the last call filled the output exactly and nothing was left over.
            if (status == Z_BUF_ERROR) break;  // wants more input
            if (status != Z_OK && status != Z_STREAM_END) {
                result.status = Status::Damaged;
                return result;
            }
            const size_t produced = out->size() - stream.z.avail_out;
            crc = crc32(crc, out->data(), static_cast<uInt>(produced));
            result.length += produced;
            if (produced > outputBudget) {
                // Zero makes the caller's next stream fail at its first output.
                outputBudget = 0;
                result.status = Status::TooLong;
                return result;
            }
            outputBudget -= produced;
            // A full output buffer may mean that zlib holds more, so only spare room ends the
            // draining.
            if (stream.z.avail_in == 0 && stream.z.avail_out != 0) break;
        }
        // Input past the stream's end is not counted: with n = 4096 and 96 bytes unused, pos moves
        // by 4000.
        pos += n - stream.z.avail_in;
        if (status == Z_STREAM_END) {
            result.status = Status::Ended;
            result.end = pos;
            result.crc = static_cast<uint32_t>(crc);
            return result;
        }
    }
}
