// The window buffers of the analysers' length walks, one a thread, the lease and the reader over them.
#include "SectorWindowReader.h"

#include <algorithm>
#include <atomic>
#include <bitset>
#include <condition_variable>
#include <mutex>
#include <cstring>
#include <memory>
#include <thread>

#include "platform/Log.h"
#include "storage/device/CBufferStorageDevice.h"
#include "storage/device/IStorageDevice.h"

namespace {

constexpr size_t kWindowBufferBytes = size_t{kRawWindowBufferSectors} * kSectorSize;

// Made on a thread's first window that the ring does not hold in place.
struct WindowBuffer {
    std::unique_ptr<uint8_t[]> bytes;
    std::bitset<kRawWindowBufferSectors> unreadable;  // sectors of the loaded window that read as zeros
    uint64_t generation = 0;  // moves on every load, so the thread's older readers notice
};
thread_local WindowBuffer t_window;
thread_local bool t_helpsLeaseHolder = false;
// The lease is a flag under a mutex rather than a held mutex, so a job may end on another thread than it began.
std::mutex g_leaseMutex;
std::condition_variable g_leaseFree;
bool g_leaseBusy = false;
std::atomic<std::thread::id> g_leaseOwner{};

bool ThisThreadMayRead() { return t_helpsLeaseHolder || g_leaseOwner.load() == std::this_thread::get_id(); }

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

RawWindowHelperScope::RawWindowHelperScope() : m_outer(t_helpsLeaseHolder) { t_helpsLeaseHolder = true; }

RawWindowHelperScope::~RawWindowHelperScope() { t_helpsLeaseHolder = m_outer; }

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
    const uint64_t generation = ++t_window.generation;
    // A whole window that the ring holds is read where it lies.
    if (ring != nullptr && present == kRawWindowBufferSectors) {
        if (const uint8_t* view = ring->ViewSectors(first, kRawWindowBufferSectors)) {
            t_window.unreadable.reset();
            m_bytes = view;
            m_loadedWindow = window;
            m_generation = generation;
            m_deliveredBytes = kRawWindowBufferSectors * kSectorSize;
            return true;
        }
    }
    if (!t_window.bytes) t_window.bytes = std::make_unique<uint8_t[]>(kWindowBufferBytes);
    uint8_t* buffer = t_window.bytes.get();
    m_bytes = buffer;
    t_window.unreadable.reset();
    // Only what lies inside the device is asked for. A damaged stretch: the walks see its unreadable sectors as
    // zeros, as the trees' reads do, and go on; the device names them, so none is asked for again here.
    const uint64_t delivered = present;
    std::vector<SectorRun> unreadable;
    m_device->ReadSectorsNotingUnreadable(buffer, first, present, unreadable);
    for (const SectorRun& run : unreadable) {
        for (uint64_t s = run.firstSector; s < run.firstSector + run.sectorCount; ++s) t_window.unreadable.set(s - first);
    }
    std::memset(buffer + delivered * kSectorSize, 0, (kRawWindowBufferSectors - delivered) * kSectorSize);
    m_loadedWindow = window;
    m_generation = generation;
    m_deliveredBytes = static_cast<uint32_t>(delivered * kSectorSize);
    return true;
}

std::optional<velta::ByteReader> SectorWindowReader::GetAt(uint64_t offset) {
    const std::span<const uint8_t> delivered = GetSpan(offset);
    if (delivered.empty()) return std::nullopt;
    const size_t inBuffer = static_cast<size_t>(delivered.data() - m_bytes);
    return velta::ByteReader(delivered.data(), kWindowBufferBytes - inBuffer);
}

std::span<const uint8_t> SectorWindowReader::GetSpan(uint64_t offset) {
    if (m_device == nullptr || !ThisThreadMayRead()) return {};
    const int64_t window = static_cast<int64_t>(offset / kRawWindowBytes);
    if (window != m_loadedWindow || m_generation != t_window.generation) {
        if (!Load(window)) return {};
    }
    const uint32_t inWindow = static_cast<uint32_t>(offset % kRawWindowBytes);
    if (inWindow >= m_deliveredBytes) return {};
    return {m_bytes + inWindow, m_deliveredBytes - inWindow};
}

bool SectorWindowReader::PastDeviceEnd(uint64_t offset) {
    if (m_device == nullptr || dynamic_cast<CBufferStorageDevice*>(m_device) != nullptr) return false;
    const uint64_t total = m_device->GetTotalSectors();
    return m_startSector >= total || offset / kSectorSize >= total - m_startSector;
}

bool SectorWindowReader::UnreadableInsideDevice(uint64_t offset) {
    if (m_device == nullptr || dynamic_cast<CBufferStorageDevice*>(m_device) != nullptr || PastDeviceEnd(offset)) return false;
    if (GetSpan(offset).empty()) return false;
    return t_window.unreadable.test(static_cast<size_t>(offset % kRawWindowBytes / kSectorSize));
}
