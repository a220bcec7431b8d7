// A sector device over bytes in memory, for tests and fuzz targets that enter through the production calls. Reads
// past the end fail, as on an image file; sectors can be marked unreadable; every read is logged. With the record of
// unreadable sectors kept, it reads as an opened disk does, and the log holds the reads that reached the device.
#pragma once

#include <algorithm>
#include <cassert>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "storage/device/CUnreadableSectors.h"
#include "storage/device/IStorageDevice.h"

class MemoryDevice : public IStorageDevice {
public:
    // n zeroed sectors.
    explicit MemoryDevice(uint64_t sectors) : m_bytes(sectors * kSectorSize, 0) {}
    // A copy of the bytes; a last partial sector is padded with zeros.
    explicit MemoryDevice(std::vector<uint8_t> bytes) : m_bytes(std::move(bytes)) {
        m_bytes.resize((m_bytes.size() + kSectorSize - 1) / kSectorSize * kSectorSize, 0);
    }
    MemoryDevice(const uint8_t* data, size_t size) : MemoryDevice(std::vector<uint8_t>(data, data + size)) {}
    explicit MemoryDevice(const std::string& bytes)
        : MemoryDevice(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()) {}

    // The bytes in place, not copied (a fuzz input); a last partial sector is left out, as an image file's is.
    static MemoryDevice View(const uint8_t* data, size_t size) {
        MemoryDevice device(uint64_t{0});
        device.m_view = data;
        device.m_viewSectors = size / kSectorSize;
        return device;
    }
    // n sectors, each holding its own number in every 8-byte word, so a read shows where its bytes came from.
    static MemoryDevice Stamped(uint64_t sectors) {
        MemoryDevice device(sectors);
        for (uint64_t s = 0; s < sectors; ++s) Stamp(device.Sector(s), s);
        return device;
    }
    static void Stamp(uint8_t* sector, uint64_t number) {
        for (size_t i = 0; i < kSectorSize; i += 8) std::memcpy(sector + i, &number, 8);
    }
    static bool IsStamped(const uint8_t* sector, uint64_t number) {
        for (size_t i = 0; i < kSectorSize; i += 8) {
            uint64_t v;
            std::memcpy(&v, sector + i, 8);
            if (v != number) return false;
        }
        return true;
    }

    bool ReadSectors(void* buffer, uint64_t firstSector, uint64_t sectorCount) override {
        if (!m_unreadable) return ReadHeld(buffer, firstSector, sectorCount) == RawSectorRead::kRead;
        return m_unreadable->ReadSectors(buffer, firstSector, sectorCount, [this](void* to, uint64_t first, uint64_t n) {
            return ReadHeld(to, first, n);
        });
    }
    bool ReadSectorsNotingUnreadable(void* buffer, uint64_t firstSector, uint64_t sectorCount,
                                     std::vector<SectorRun>& unreadable) override {
        if (!m_unreadable) return IStorageDevice::ReadSectorsNotingUnreadable(buffer, firstSector, sectorCount, unreadable);
        return m_unreadable->ReadSectors(
            buffer, firstSector, sectorCount,
            [this](void* to, uint64_t first, uint64_t n) { return ReadHeld(to, first, n); }, &unreadable);
    }
    std::optional<uint64_t> GoneAtSector() override {
        if (m_unreadable) return m_unreadable->GoneAt();
        return m_goneSeen ? std::optional<uint64_t>(m_goneAt) : std::nullopt;
    }
    uint64_t GetTotalSectors() override { return m_claimedSectors != 0 ? m_claimedSectors : HeldSectors(); }
    bool Open() override { return true; }
    bool Close() override { return true; }

    // Reads go through a record of unreadable sectors, as those of the program's own devices do.
    void KeepUnreadableRecord() { m_unreadable = std::make_shared<CUnreadableSectors>(); }
    const CUnreadableSectors* UnreadableRecord() const { return m_unreadable.get(); }
    // The logged reads that touched sector s.
    uint64_t ReadsOf(uint64_t s) const {
        return static_cast<uint64_t>(std::count_if(reads.begin(), reads.end(), [s](const auto& r) {
            return s >= r.first && s - r.first < r.second;
        }));
    }

private:
    RawSectorRead ReadHeld(void* buffer, uint64_t firstSector, uint64_t sectorCount) {
        ++readCalls;
        reads.emplace_back(firstSector, sectorCount);
        const uint64_t held = HeldSectors();
        const uint64_t total = m_zerosPastBytes ? m_claimedSectors : held;
        if (m_goneSeen || (m_goneFrom && firstSector + sectorCount > *m_goneFrom)) {
            if (!m_goneSeen) {
                m_goneAt = firstSector;
                m_goneRead = reads.size();
            }
            m_goneSeen = true;
            return RawSectorRead::kGone;
        }
        if (firstSector >= total || sectorCount > total - firstSector) return RawSectorRead::kPastEnd;
        for (const auto& [first, count] : m_bad) {
            if (firstSector < first + count && first < firstSector + sectorCount) return RawSectorRead::kFailed;
        }
        const uint64_t copied = firstSector < held ? std::min(sectorCount, held - firstSector) : 0;
        if (copied != 0) std::memcpy(buffer, Data() + firstSector * kSectorSize, copied * kSectorSize);
        std::memset(static_cast<uint8_t*>(buffer) + copied * kSectorSize, 0, (sectorCount - copied) * kSectorSize);
        return RawSectorRead::kRead;
    }

public:

    // Writable access to an owned device's bytes (not a view's).
    uint8_t* Sector(uint64_t n) {
        assert(m_view == nullptr);
        return m_bytes.data() + n * kSectorSize;
    }
    std::vector<uint8_t>& Bytes() {
        assert(m_view == nullptr);
        return m_bytes;
    }
    // Bytes written from the start of a sector on.
    void Put(uint64_t sector, const std::string& bytes) {
        assert(sector * kSectorSize + bytes.size() <= Bytes().size());
        std::memcpy(Sector(sector), bytes.data(), bytes.size());
    }
    // length bytes from the start of a sector on (to the end by default).
    std::string Contents(uint64_t sector = 0, size_t length = std::string::npos) const {
        const size_t size = m_view != nullptr ? m_viewSectors * kSectorSize : m_bytes.size();
        const size_t at = sector * kSectorSize;
        if (at >= size) return {};
        return std::string(reinterpret_cast<const char*>(Data()) + at, std::min(length, size - at));
    }

    // The device is pulled out: from the first read that reaches sector first on, every read finds it gone (as ENXIO,
    // ENODEV or ENOMEDIUM tell) and fails.
    void GoneFrom(uint64_t first) { m_goneFrom = first; }
    // The reads asked after the one that found the device gone.
    uint64_t ReadsAfterGone() const { return m_goneSeen ? reads.size() - m_goneRead : 0; }
    // Sectors [first, first + count) fail every read that touches them.
    void AddBadSectors(uint64_t first, uint64_t count) { m_bad.emplace_back(first, count); }
    // The device reports sectors in all but holds only the bytes it was given: reads past them fail, as on a
    // truncated image. With no bytes it is only a size.
    void ClaimSectors(uint64_t sectors) { m_claimedSectors = sectors; }
    // The device reports sectors in all and reads zeros past the bytes it holds, as a sparse image does.
    void PadWithZeros(uint64_t sectors) {
        m_claimedSectors = sectors;
        m_zerosPastBytes = true;
    }

    uint64_t readCalls = 0;
    std::vector<std::pair<uint64_t, uint64_t>> reads;  // (first, count) of each call, failed ones too

private:
    std::shared_ptr<CUnreadableSectors> m_unreadable;
    const uint8_t* Data() const { return m_view != nullptr ? m_view : m_bytes.data(); }
    uint64_t HeldSectors() const { return m_view != nullptr ? m_viewSectors : m_bytes.size() / kSectorSize; }

    std::vector<uint8_t> m_bytes;
    const uint8_t* m_view = nullptr;
    uint64_t m_viewSectors = 0;
    std::vector<std::pair<uint64_t, uint64_t>> m_bad;
    uint64_t m_claimedSectors = 0;
    bool m_zerosPastBytes = false;
    std::optional<uint64_t> m_goneFrom;
    bool m_goneSeen = false;
    uint64_t m_goneAt = 0;
    size_t m_goneRead = 0;  // the reads logged up to the one that found the device gone, that one too
};
