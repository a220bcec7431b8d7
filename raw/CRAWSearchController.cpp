// The RAW searcher's block step: identify, record, and measure the hits that the oldest ring block holds.
#include "CRAWSearchController.h"

#include <cstring>
#include <new>

#include "AnalyserCalls.h"
#include "IRawFileAnalyser.h"
#include "RawAnalyserRegistry.h"
#include "engine/model/CScanSettings.h"
#include "engine/model/RawFileType.h"
#include "storage/device/CStorageDeviceWithCache.h"

namespace {

constexpr int kFilesIdentified = 6;
constexpr int kTotalFilesFound = 7;

// Types whose length is left to the tree build over the whole device: long movies and APE audio.
bool MeasuredOnlyOnDevice(uint32_t type) {
    switch (type) {
    case kRawType3gp: case kRawTypeApe: case kRawTypeMov: case kRawTypeMp4: case kRawTypeMts: return true;
    default: return false;
    }
}

bool LeadingBytesZero(SectorBytes sector) {
    static const uint8_t kZero[8] = {};
    return std::memcmp(sector.data(), kZero, sizeof kZero) == 0;
}

}  // namespace

CRAWSearchController::~CRAWSearchController() {
    m_pendingHits.clear();
    m_ringWindow.Close();
}

bool CRAWSearchController::Prepare() {
    if (m_stepSectors == 0) return false;
    if (!m_lease) m_lease = std::make_unique<RawWindowLease>(RawWindowLease::Mode::Wait);
    // The analysers that earlier hits point to go away with the rebuild.
    if (m_hitList != nullptr) m_hitList->ForgetAnalysers();
    RefreshRawAnalyserRegistry(GetRawAnalyserRegistry(), &GetScanSettings()->selectedRawTypes);
    m_pendingHits.clear();
    m_damagedBlocks.clear();
    // The ring gives the analysers' windows in place, also where one wraps round its end.
    if (!m_ringWindow.Setup(0, m_stepSectors, kRawRingBlocks, kRawWindowBufferSectors)) return false;
    m_zeroBlock = MakeZeroedBuffer(static_cast<size_t>(m_stepSectors) * kSectorSize);
    return m_zeroBlock != nullptr;
}

void CRAWSearchController::EndSearch() {
    m_pendingHits.clear();
    m_zeroBlock.reset();
    m_blockReader.Release();
    m_lease.reset();
}

bool CRAWSearchController::AnalyzeSectors(uint64_t firstSector, uint64_t count, SearchStats* stats) {
    RawAnalyserList& registry = GetRawAnalyserRegistry();
    if (registry.empty()) return true;
    // More sectors than one block would overrun the block buffer.
    if (!m_zeroBlock || m_device == nullptr || m_hitList == nullptr || count > m_stepSectors) return false;
    // The ring takes whole blocks: zeros follow a short one.
    const uint8_t* buffer = m_blockReader.Read(m_device, firstSector, count, m_stepSectors);
    bool intact = true;
    if (buffer == nullptr) {
        buffer = m_zeroBlock.get();
        intact = false;
    }
    // The block cache reads a damaged block sector by sector and gives zeros for what it cannot read.
    if (auto* cache = dynamic_cast<CStorageDeviceWithCache*>(m_device); cache != nullptr && !cache->IsLoadedBlockIntact()) {
        intact = false;
    }

    if (!m_dispatch.IsOver(registry)) m_dispatch.Build(registry);

    std::unique_ptr<CRawFileInfo> spare;
    for (uint64_t i = 0; i < count; ++i) {
        const SectorBytes sector(buffer + i * kSectorSize, kSectorSize);
        if (LeadingBytesZero(sector)) continue;
        if (!spare) {
            spare.reset(new (std::nothrow) CRawFileInfo());
            if (!spare) continue;
        }
        const auto ask = [&](IRawFileAnalyser& analyser) { return CallIdentify(analyser, sector, *spare); };
        IRawFileAnalyser* matched = nullptr;
        if (m_dispatch.Fits()) {
            matched = m_dispatch.FirstAnswering(sector, ask);
        } else {
            for (const auto& analyser : registry) {
                if (ask(*analyser)) {
                    matched = analyser.get();
                    break;
                }
            }
        }
        if (matched == nullptr) {
            // A refusing analyser may have written a type; the next sector starts clean.
            spare->typeCode = 0;
            spare->size = 0;
            continue;
        }
        CRawFileInfo* hit = spare.release();
        hit->startSector = firstSector + i;
        hit->analyser = matched;
        hit->analyserCode = static_cast<uint16_t>(matched->typeCode);
        m_hitList->Add(hit);
        if (stats != nullptr) {
            ++stats->counters[kFilesIdentified];
            ++stats->counters[kTotalFilesFound];
        }
        if (hit->size == 0 && !MeasuredOnlyOnDevice(hit->typeCode)) m_pendingHits.push_back(hit);
    }

    if (m_ringWindow.IsFull()) MeasurePendingHits(count);
    m_ringWindow.AppendBlock(buffer);
    while (!m_damagedBlocks.empty() && m_damagedBlocks.front().first < m_ringWindow.GetStartSector()) m_damagedBlocks.pop_front();
    if (!intact) m_damagedBlocks.emplace_back(firstSector, m_stepSectors);
    return true;
}

void CRAWSearchController::MeasurePendingHits(uint64_t count) {
    const uint64_t ringStart = m_ringWindow.GetStartSector();
    const uint64_t ringEndByte = (ringStart + m_ringWindow.GetTotalSectors()) * kSectorSize;
    while (!m_pendingHits.empty()) {
        CRawFileInfo* hit = m_pendingHits.front();
        if (hit->startSector > ringStart + count - 1) break;
        m_pendingHits.pop_front();
        if (hit->analyser == nullptr) continue;
        CallDetermineLength(*hit->analyser, *hit, &m_ringWindow);
        // A walk that ran into the end of the ring saw only part of the file, and one across unreadable sectors
        // saw zeros there; the tree measures such hits again over the device.
        if (hit->size != 0 && (hit->size >= ringEndByte - hit->startSector * kSectorSize || CrossesDamage(hit->startSector, hit->size))) {
            hit->size = 0;
        }
    }
}

bool CRAWSearchController::CrossesDamage(uint64_t firstSector, uint64_t bytes) const {
    const uint64_t end = firstSector + (bytes + kSectorSize - 1) / kSectorSize;
    for (const auto& [first, count] : m_damagedBlocks) {
        if (first < end && firstSector < first + count) return true;
    }
    return false;
}
