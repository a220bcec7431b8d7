// MTS: packets of 188 bytes behind a 4-byte prefix (192 in all, or 188 and 204 by where the second sync byte
// stands), walked to the first packet that is none or to the start of the next stream.
#include "FileMTSAnalyser.h"

#include <span>
#include <string_view>

#include "platform/ByteReader.h"
#include "raw/AnalyserTools.h"
#include "raw/SectorWindowReader.h"
#include "storage/device/IStorageDevice.h"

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

constexpr size_t kHeaderBytes = 3;  // sync byte and PID
constexpr uint64_t kWalkLimit = 32212254720ull;  // 30 GiB
constexpr uint64_t kPumpEvery = 10;
// A stream of plain 188-byte packets, as the first sector of a deleted file shows it.
constexpr uint64_t kPlainPacketBytes = 188;
constexpr size_t kPlainSyncs = 3;

std::string_view View(const uint8_t* bytes, size_t n) { return {reinterpret_cast<const char*>(bytes), n}; }

// Where the second packet's sync byte says the packets repeat; 0 when no sync byte stands at 4 or one packet on.
uint64_t PrefixedStride(SectorBytes sector) {
    if (sector[kAssociationOffset] != kSyncByte) return 0;
    for (const Stride& stride : kStrides) {
        if (sector[stride.secondSync] == kSyncByte) return stride.bytes;
    }
    return 0;
}

bool PlainPackets(SectorBytes sector) {
    for (size_t i = 0; i < kPlainSyncs; ++i) {
        if (sector[i * kPlainPacketBytes] != kSyncByte) return false;
    }
    return true;
}

}  // namespace

bool FileMTSAnalyser::IsPacketHeader(std::span<const uint8_t> packet) {
    if (packet.size() < 3 || packet[0] != kSyncByte) return false;
    const uint16_t pid = static_cast<uint16_t>((packet[1] & 0x1F) << 8 | packet[2]);
    return pid < kFirstReservedPid || pid > kLastReservedPid;
}

bool FileMTSAnalyser::HeaderMatches(SectorBytes sector, uint32_t /*type*/, uint64_t /*fileSize*/) {
    // A sync byte after the four-byte prefix and another one packet on, whatever the packet size, or packets of
    // 188 bytes from the first byte.
    return PrefixedStride(sector) != 0 || PlainPackets(sector);
}

bool FileMTSAnalyser::StartsStream(SectorBytes sector) {
    if (!BytesMatchExactly(sector, kAssociationOffset, View(kAssociationPacket, sizeof kAssociationPacket))) return false;
    for (const Stride& stride : kStrides) {
        if (BytesMatchExactly(sector, stride.secondSync, View(kMapPacket, sizeof kMapPacket))) return true;
    }
    return false;
}

bool FileMTSAnalyser::Identify(SectorBytes sector, CRawFileInfo& hit) {
    if (!StartsStream(sector)) return false;
    hit.typeCode = typeCode;
    return true;
}

bool FileMTSAnalyser::DetermineLength(CRawFileInfo& hit, IStorageDevice* device) {
    SectorWindowReader reader(device, hit.startSector);
    const std::optional<velta::ByteReader> head = reader.GetAt(0);
    if (!head) return false;
    const uint64_t stride = PrefixedStride(head->span().first<kSectorSize>());
    if (stride == 0) return false;
    // Each 192-byte packet carries its prefix in front of its sync byte; the other strides put theirs behind it.
    const uint64_t ownPrefix = stride == kStrides[1].bytes ? kPrefixBytes : 0;

    uint64_t p = stride + kPrefixBytes;
    uint64_t end = 0;
    // Every packet moves p on by the stride, so the walk limit also bounds the loop. The end of what can be read
    // (the device, the scan's ring) leaves the hit without a length: the stream runs on past it or ends there,
    // and a cut stream is never given the length it reached. Recorders pad with null packets anywhere in a stream,
    // so those end nothing.
    for (uint64_t packets = 0; p <= kWalkLimit; ++packets) {
        if (packets % kPumpEvery == 0) PumpOneWindowMessage();
        const std::span<const uint8_t> packet = reader.GetSpan(p);
        if (packet.size() < kHeaderBytes) return false;
        if (!IsPacketHeader(packet)) {
            end = p - ownPrefix;
            break;
        }
        // A sector that opens a stream of its own ends this one: the next recording on the card.
        const uint64_t unit = p - kPrefixBytes;
        if (unit % kSectorSize == 0) {
            const std::optional<velta::ByteReader> sector = reader.GetAt(unit);
            if (!sector) return false;
            if (StartsStream(sector->span().first<kSectorSize>())) {
                end = unit;
                break;
            }
        }
        p += stride;
    }
    if (end < 1 || end >= kWalkLimit) return false;
    hit.size = end;
    return true;
}
