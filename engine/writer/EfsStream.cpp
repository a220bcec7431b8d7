// Builds the encrypted-file backup stream from the raw container the writer copies off the volume.
#include "EfsStream.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "engine/model/EngineCallbacks.h"
#include "platform/ByteReader.h"
#include "platform/FileOutput.h"

namespace {

// Turns a staged container, made of a raw header, the $EFS stream and the data sectors, into a
// backup stream of length-prefixed records. Small builders fill fixed-size headers that start as
// zeros. ConvertEfsContainer copies the first header and the stream unchanged, adds the data
// stream header, then puts a block header before each piece of up to 64 KiB. The stream's length
// travels only inside the raw header, so builder and converter must share its offset and bias.
constexpr size_t kRawHeaderLengthOffset = 50;
// The length field counts itself and the rest of the header, 66 - 50 = 16 bytes, as well as the
// stream: 600 stream bytes are stored as 616.
constexpr uint32_t kRawHeaderLengthBias = 16;

void PutUtf16(velta::ByteWriter& w, size_t offset, const char* ascii) {
    for (size_t i = 0; ascii[i] != 0; ++i) w.le16(offset + 2 * i, static_cast<uint8_t>(ascii[i]));
}

}  // namespace

std::array<uint8_t, kEfsRawHeaderSize> BuildEfsRawHeader(uint32_t efsStreamLength) {
    std::array<uint8_t, kEfsRawHeaderSize> h{};
    velta::ByteWriter w(h.data(), h.size());
    w.le32(0, 0x00000100);
    PutUtf16(w, 4, "ROBS");
    w.le32(20, 30);
    PutUtf16(w, 24, "NTFS");
    w.le32(44, 2);
    w.le16(48, 0x1910);
    w.le32(kRawHeaderLengthOffset, efsStreamLength + kRawHeaderLengthBias);
    PutUtf16(w, 54, "GURE");
    return h;
}

std::array<uint8_t, kEfsDataStreamHeaderSize> BuildEfsDataStreamHeader() {
    std::array<uint8_t, kEfsDataStreamHeaderSize> h{};
    velta::ByteWriter w(h.data(), h.size());
    w.le32(0, 42);
    PutUtf16(w, 4, "NTFS");
    // Byte length of the UTF-16 name after it: 7 characters make 14 bytes, which end at 28 + 14 =
    // 42, the header's size.
    w.le32(24, 14);
    PutUtf16(w, 28, "::$DATA");
    return h;
}

std::array<uint8_t, kEfsBlockHeaderSize> BuildEfsBlockHeader(uint64_t blockIndex, uint32_t blockLength,
                                                             uint64_t remainingSize) {
    std::array<uint8_t, kEfsBlockHeaderSize> h{};
    velta::ByteWriter w(h.data(), h.size());
    // The last block holds sector padding that must not count as file data: for a 70000-byte file,
    // block 1 has 4608 bytes, of which 4464 are valid.
    const uint32_t valid = static_cast<uint32_t>(std::min<uint64_t>(remainingSize, blockLength));
    w.le32(0, blockLength + static_cast<uint32_t>(kEfsBlockHeaderSize));
    PutUtf16(w, 4, "GURE");
    // The whole 64-bit offset: a 16-bit block index would wrap past 4 GiB.
    w.le64(16, blockIndex * kEfsBlockSize);
    w.le32(24, 496);
    w.le32(28, valid);
    w.le32(32, valid);
    w.le32(36, 0x10100000);
    w.le32(40, 0x0001010B);
    w.le32(44, blockLength);
    return h;
}

int ConvertEfsContainer(velta::OutputFile& container, velta::OutputFile& out, uint64_t fileSize,
                        IFileRecoverCallback* callback) {
    if (!container.Rewind()) return 1;
    uint8_t header[kEfsRawHeaderSize];
    if (container.Read(header, sizeof header) != static_cast<int64_t>(sizeof header)) return 1;
    const uint32_t lengthField = velta::ByteReader(header, sizeof header).le32(kRawHeaderLengthOffset);
    // The lower bound comes first because the unsigned subtraction would wrap; the upper bound
    // keeps the stream within the 65536-byte buffer allocated below.
    if (lengthField < kRawHeaderLengthBias || lengthField - kRawHeaderLengthBias > kEfsMaxStreamLength) return 1;
    const size_t streamLength = lengthField - kRawHeaderLengthBias;

    auto buffer = std::make_unique<uint8_t[]>(kEfsBlockSize);
    if (container.Read(buffer.get(), streamLength) != static_cast<int64_t>(streamLength)) return 1;
    if (!out.Write(header, sizeof header) || !out.Write(buffer.get(), streamLength)) return 1;
    const auto dataHeader = BuildEfsDataStreamHeader();
    if (!out.Write(dataHeader.data(), dataHeader.size())) return 1;

    uint64_t remaining = fileSize;
    for (uint64_t index = 0;; ++index) {
        if (index > 0 && IsCancelledBy(callback)) return 2;
        const int64_t n = container.Read(buffer.get(), kEfsBlockSize);
        if (n < 0) return 1;
        // A last block of no bytes would be an empty record the import cannot take.
        if (n == 0) break;
        const auto blockHeader = BuildEfsBlockHeader(index, static_cast<uint32_t>(n), remaining);
        if (!out.Write(blockHeader.data(), blockHeader.size()) || !out.Write(buffer.get(), static_cast<size_t>(n))) {
            return 1;
        }
        // Clamped, since the padded last block can be longer than what remains and the subtraction
        // would wrap.
        remaining -= std::min<uint64_t>(remaining, static_cast<uint64_t>(n));
        if (static_cast<size_t>(n) < kEfsBlockSize) break;
    }
    return 0;
}
