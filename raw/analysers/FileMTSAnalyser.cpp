// MTS: packets of 188 bytes behind a 4-byte prefix (192 in all, or 188 and 204 by where the second sync byte
// stands), walked to the stuffing packets with which a recorder closes a stream.
#include "FileMTSAnalyser.h"

#include <array>

#include "platform/ByteReader.h"
#include "raw/AnalyserTools.h"
#include "raw/SectorWindowReader.h"

namespace {

constexpr uint8_t kSyncByte = 0x47;
constexpr uint16_t kFirstReservedPid = 3, kLastReservedPid = 15;
// A packet of PID 0 starting a program association section of transport stream 0, length 17.
constexpr uint8_t kAssociationPacket[12] = {0x47, 0x40, 0x00, 0x10, 0x00, 0x00, 0xB0, 0x11, 0x00, 0x00, 0xC1, 0x00};
constexpr size_t kAssociationOffset = 4;
// A packet of PID 256 starting a program map section.
constexpr uint8_t kMapPacket[7] = {0x47, 0x41, 0x00, 0x10, 0x00, 0x02, 0xB0};
// Where the second packet's sync byte stands for each stride, in the order tested.
struct Stride {
    size_t secondSync;
    uint64_t bytes;
};
constexpr Stride kStrides[] = {{192, 188}, {196, 192}, {208, 204}};
constexpr size_t kPrefixBytes = 4;

// A null packet: PID 1FFF with a payload of FF.
constexpr size_t kStuffingTestBytes = 28;
constexpr std::array<uint8_t, kStuffingTestBytes> kStuffing = [] {
    std::array<uint8_t, kStuffingTestBytes> s{};
    s.fill(0xFF);
    s[0] = 0x47;
    s[1] = 0x1F;
    s[2] = 0xFF;
    s[3] = 0x10;
    return s;
}();
constexpr size_t kStuffingTailBack = 8;  // the last four payload bytes lie 8 before the next packet's sync byte
constexpr size_t kStuffingTailBytes = 4;
constexpr size_t kHeaderBytes = 3;  // sync byte and PID
constexpr uint64_t kStreamEndAlignment = 512;
constexpr uint64_t kWalkLimit = 32212254720ull;  // 30 GiB
constexpr uint64_t kPumpEvery = 10;

std::string_view View(const uint8_t* bytes, size_t n) { return {reinterpret_cast<const char*>(bytes), n}; }

bool IsStuffing(std::span<const uint8_t> bytes, size_t offset) {
    return BytesMatchExactly(bytes, offset, View(kStuffing.data(), kStuffing.size()));
}

uint64_t RoundUp(uint64_t value, uint64_t unit) { return (value + unit - 1) / unit * unit; }

}  // namespace

bool FileMTSAnalyser::IsPacketHeader(std::span<const uint8_t> packet) {
    if (packet.size() < 3 || packet[0] != kSyncByte) return false;
    const uint16_t pid = static_cast<uint16_t>((packet[1] & 0x1F) << 8 | packet[2]);
    return pid < kFirstReservedPid || pid > kLastReservedPid;
}

bool FileMTSAnalyser::HeaderMatches(SectorBytes sector, uint32_t /*type*/, uint64_t /*fileSize*/) {
    // A sync byte after the four-byte prefix and another one packet on, whatever the packet size.
    if (sector[kAssociationOffset] != kSyncByte) return false;
    for (const Stride& stride : kStrides) {
        if (sector[stride.secondSync] == kSyncByte) return true;
    }
    return false;
}

bool FileMTSAnalyser::Identify(SectorBytes sector, CRawFileInfo& hit) {
    if (!BytesMatchExactly(sector, kAssociationOffset, View(kAssociationPacket, sizeof kAssociationPacket))) return false;
    bool map = false;
    for (const Stride& stride : kStrides) {
        if (BytesMatchExactly(sector, stride.secondSync, View(kMapPacket, sizeof kMapPacket))) {
            map = true;
            break;
        }
    }
    if (!map) return false;
    hit.typeCode = typeCode;
    return true;
}

bool FileMTSAnalyser::DetermineLength(CRawFileInfo& hit, IStorageDevice* device) {
    SectorWindowReader reader(device, hit.startSector);
    const std::optional<velta::ByteReader> head = reader.GetAt(0);
    if (!head) return false;
    uint64_t stride = 0;
    for (const Stride& s : kStrides) {
        if (head->span()[s.secondSync] == kSyncByte) {
            stride = s.bytes;
            break;
        }
    }
    if (stride == 0) return false;

    uint64_t p = stride + kPrefixBytes;
    // Every packet moves p on by the stride, so the walk limit also bounds the loop. The end of what can be read
    // (the device, the scan's ring) leaves the hit without a length: the stream runs on past it or ends there,
    // and a cut stream is never given the length it reached.
    for (uint64_t packets = 0; p <= kWalkLimit; ++packets) {
        if (packets % kPumpEvery == 0) PumpOneWindowMessage();
        const std::optional<velta::ByteReader> at = reader.GetAt(p);
        const std::span<const uint8_t> packet = reader.GetSpan(p);
        if (!at || packet.size() < kHeaderBytes) return false;
        if (!IsPacketHeader(packet)) break;
        if (IsStuffing(at->span(), 0)) {
            // Each look is used before the next, which may load another window over it. A stuffing packet whose
            // successor cannot be read may be the last of the stream or one of a run cut short.
            const auto tail = reader.GetAt(p + stride - kStuffingTailBack);
            if (!tail || reader.GetSpan(p + stride - kStuffingTailBack).size() < kStuffingTailBytes) return false;
            const bool tailStuffed = BytesMatchExactly(tail->span(), 0, "\xFF\xFF\xFF\xFF");
            const auto next = reader.GetAt(p + stride);
            if (!next || reader.GetSpan(p + stride).size() < kStuffingTestBytes) return false;
            const bool nextStuffing = IsStuffing(next->span(), 0);
            if (tailStuffed && !nextStuffing) {
                p = RoundUp(p, kStreamEndAlignment);
                break;
            }
        }
        p += stride;
    }
    const uint64_t size = RoundUp(p, stride);
    if (size < 1 || size >= kWalkLimit) return false;
    hit.size = size;
    return true;
}
