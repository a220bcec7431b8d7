// The shared window buffer of the analysers' length walks, its lease and the reader over it.
#include "SectorWindowReader.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <thread>

#include "platform/Log.h"
#include "storage/device/CBufferStorageDevice.h"
#include "storage/device/IStorageDevice.h"

namespace {

uint8_t g_window[kRawWindowBufferSectors * kSectorSize];
uint64_t g_generation = 0;  // moves on every load, so older readers notice
std::mutex g_leaseMutex;
std::atomic<std::thread::id> g_leaseOwner{};

bool ThisThreadHoldsLease() { return g_leaseOwner.load() == std::this_thread::get_id(); }

// One past the last sector the device numbers: the ring numbers its sectors from its window start.
uint64_t DeviceEnd(IStorageDevice* device) {
    if (auto* ring = dynamic_cast<CBufferStorageDevice*>(device)) return ring->GetStartSector() + ring->GetTotalSectors();
    return device->GetTotalSectors();
}

}  // namespace

RawWindowLease::RawWindowLease() {
    m_held = g_leaseMutex.try_lock();
    if (m_held) {
        g_leaseOwner.store(std::this_thread::get_id());
    } else {
        ReleaseTrace("RAW window buffer is in use by another scan\n");
    }
}

RawWindowLease::~RawWindowLease() {
    if (!m_held) return;
    g_leaseOwner.store(std::thread::id{});
    g_leaseMutex.unlock();
}

bool SectorWindowReader::Load(int64_t window) {
    m_loadedWindow = -1;
    uint64_t first = 0;
    if (__builtin_mul_overflow(static_cast<uint64_t>(window), uint64_t{kRawWindowSectors}, &first) ||
        __builtin_add_overflow(first, m_startSector, &first)) {
        return false;
    }
    const uint64_t end = DeviceEnd(m_device);
    if (first >= end) return false;
    const uint64_t present = std::min<uint64_t>(kRawWindowBufferSectors, end - first);
    ++g_generation;
    // Near the end a full read fails on devices that refuse short reads; then read exactly what is left.
    if (!m_device->ReadSectors(g_window, first, kRawWindowBufferSectors)) {
        if (present == kRawWindowBufferSectors || !m_device->ReadSectors(g_window, first, present)) return false;
    }
    std::memset(g_window + present * kSectorSize, 0, (kRawWindowBufferSectors - present) * kSectorSize);
    m_loadedWindow = window;
    m_generation = g_generation;
    m_deliveredBytes = static_cast<uint32_t>(present * kSectorSize);
    return true;
}

const uint8_t* SectorWindowReader::GetAt(uint64_t offset) {
    if (m_device == nullptr || !ThisThreadHoldsLease()) return nullptr;
    const int64_t window = static_cast<int64_t>(offset / kRawWindowBytes);
    if (window != m_loadedWindow || m_generation != g_generation) {
        if (!Load(window)) return nullptr;
    }
    const uint32_t inWindow = static_cast<uint32_t>(offset % kRawWindowBytes);
    if (inWindow >= m_deliveredBytes) return nullptr;
    return g_window + inWindow;
}
