// The shared window buffer of the analysers' length walks, its lease and the reader over it.
#include "SectorWindowReader.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <cstring>
#include <thread>

#include "platform/Log.h"
#include "storage/device/CBufferStorageDevice.h"
#include "storage/device/IStorageDevice.h"

namespace {

uint8_t g_window[kRawWindowBufferSectors * kSectorSize];
uint64_t g_generation = 0;  // moves on every load, so older readers notice
// The lease is a flag under a mutex rather than a held mutex, so a job may end on another thread than it began.
std::mutex g_leaseMutex;
std::condition_variable g_leaseFree;
bool g_leaseBusy = false;
std::atomic<std::thread::id> g_leaseOwner{};

bool ThisThreadHoldsLease() { return g_leaseOwner.load() == std::this_thread::get_id(); }

// One past the last sector the device numbers: the ring numbers its sectors from its window start.
uint64_t DeviceEnd(IStorageDevice* device, CBufferStorageDevice* ring) {
    if (ring != nullptr) return ring->GetStartSector() + ring->GetTotalSectors();
    return device->GetTotalSectors();
}

}  // namespace

RawWindowLease::RawWindowLease(Mode mode) {
    std::unique_lock<std::mutex> lock(g_leaseMutex);
    if (g_leaseBusy && mode == Mode::Wait && g_leaseOwner.load() == std::this_thread::get_id()) {
        m_nested = true;
        return;
    }
    if (g_leaseBusy && mode == Mode::Try) {
        ReleaseTrace("RAW window buffer is in use by another scan\n");
        return;
    }
    g_leaseFree.wait(lock, [] { return !g_leaseBusy; });
    g_leaseBusy = true;
    g_leaseOwner.store(std::this_thread::get_id());
    m_held = true;
}

RawWindowLease::~RawWindowLease() {
    if (!m_held) return;
    {
        std::lock_guard<std::mutex> lock(g_leaseMutex);
        g_leaseBusy = false;
        g_leaseOwner.store(std::thread::id{});
    }
    g_leaseFree.notify_one();
}

bool SectorWindowReader::Load(int64_t window) {
    m_loadedWindow = -1;
    uint64_t first = 0;
    if (__builtin_mul_overflow(static_cast<uint64_t>(window), uint64_t{kRawWindowSectors}, &first) ||
        __builtin_add_overflow(first, m_startSector, &first)) {
        return false;
    }
    auto* ring = dynamic_cast<CBufferStorageDevice*>(m_device);
    const uint64_t end = DeviceEnd(m_device, ring);
    if (first >= end) return false;
    const uint64_t present = std::min<uint64_t>(kRawWindowBufferSectors, end - first);
    ++g_generation;
    // A whole window that the ring holds is read where it lies.
    if (ring != nullptr && present == kRawWindowBufferSectors) {
        if (const uint8_t* view = ring->ViewSectors(first, kRawWindowBufferSectors)) {
            m_bytes = view;
            m_loadedWindow = window;
            m_generation = g_generation;
            m_deliveredBytes = kRawWindowBufferSectors * kSectorSize;
            return true;
        }
    }
    m_bytes = g_window;
    // Near the end a full read fails on devices that refuse short reads; then read exactly what is left.
    uint64_t delivered = present;
    if (!m_device->ReadSectors(g_window, first, kRawWindowBufferSectors) &&
        (present == kRawWindowBufferSectors || !m_device->ReadSectors(g_window, first, present))) {
        // A damaged stretch: deliver the sectors before the first one that cannot be read.
        delivered = 0;
        while (delivered < present && m_device->ReadSectors(g_window + delivered * kSectorSize, first + delivered, 1)) ++delivered;
        if (delivered == 0) return false;
    }
    std::memset(g_window + delivered * kSectorSize, 0, (kRawWindowBufferSectors - delivered) * kSectorSize);
    m_loadedWindow = window;
    m_generation = g_generation;
    m_deliveredBytes = static_cast<uint32_t>(delivered * kSectorSize);
    return true;
}

std::optional<velta::ByteReader> SectorWindowReader::GetAt(uint64_t offset) {
    const std::span<const uint8_t> delivered = GetSpan(offset);
    if (delivered.empty()) return std::nullopt;
    const size_t inBuffer = static_cast<size_t>(delivered.data() - m_bytes);
    return velta::ByteReader(delivered.data(), sizeof g_window - inBuffer);
}

std::span<const uint8_t> SectorWindowReader::GetSpan(uint64_t offset) {
    if (m_device == nullptr || !ThisThreadHoldsLease()) return {};
    const int64_t window = static_cast<int64_t>(offset / kRawWindowBytes);
    if (window != m_loadedWindow || m_generation != g_generation) {
        if (!Load(window)) return {};
    }
    const uint32_t inWindow = static_cast<uint32_t>(offset % kRawWindowBytes);
    if (inWindow >= m_deliveredBytes) return {};
    return {m_bytes + inWindow, m_deliveredBytes - inWindow};
}
