// The image writer: reads the range block by block, compresses each block, appends it to the current slice.
#include "CCompressController.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <malloc.h>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/Log.h"

namespace {

constexpr size_t kMaxImagePathChars = 259;
constexpr uint64_t kMaxBlocks = 0xFFFFFFFFull;
constexpr int kHeapTrimThreshold = 32 << 20;
// How often the header's counts catch up with the blocks written: after the first block, every 1024 blocks (128 MiB
// of source) and every two seconds of writing, so a run cut off by a crash, a kill or a pulled target keeps all but
// its last seconds, even on a slow failing disk. Each update costs one sync of each file.
constexpr uint32_t kBlocksPerHeaderUpdate = 1024;
constexpr std::chrono::seconds kHeaderUpdateInterval{2};

// Every block's coder allocates and frees a few hundred KiB. Handing that back to the system after each block,
// and faulting it in again for the next, costs more than compressing the block; keep it in the heap instead.
void KeepCoderMemoryInHeap() {
    static std::once_flag once;
    std::call_once(once, [] { ::mallopt(M_TRIM_THRESHOLD, kHeapTrimThreshold); });
}

}  // namespace

// Compresses blocks ahead of the writer on worker threads; the writer still takes them strictly in order.
struct CCompressController::Pipeline {
    struct Slot {
        std::vector<uint8_t> source = std::vector<uint8_t>(kImageBlockBytes);
        std::vector<uint8_t> stored = std::vector<uint8_t>(kImageStoredBlockRoom);
        uint32_t sourceBytes = 0;
        uint32_t storedSize = 0;
        bool ready = false;
    };

    Pipeline(size_t slotCount, unsigned threads, bool compress, uint32_t method, int level)
        : slots(slotCount), m_method(method), m_level(level) {
        // Fewer threads than asked for (none, at worst) only make the job slower.
        try {
            for (unsigned t = 0; t < threads; ++t) m_workers.emplace_back([this, compress] { Work(compress); });
        } catch (const std::system_error& e) {
            LogInfo("Disk image: %zu compression threads started (%s)", m_workers.size(), e.what());
        }
    }

    size_t WorkerCount() const { return m_workers.size(); }

    ~Pipeline() {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_stop = true;
        }
        m_work.notify_all();
        for (std::thread& t : m_workers) t.join();
    }

    void Submit(size_t slot) {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            slots[slot].ready = false;
            m_queue.push_back(slot);
        }
        m_work.notify_one();
    }

    void WaitReady(size_t slot) {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_done.wait(lock, [&] { return slots[slot].ready; });
    }

    std::vector<Slot> slots;

private:
    void Work(bool compress) {
        std::unique_ptr<ICompressor> compressor(compress ? CreateCompressor(static_cast<int>(m_method)) : nullptr);
        std::unique_lock<std::mutex> lock(m_mutex);
        while (true) {
            m_work.wait(lock, [&] { return m_stop || !m_queue.empty(); });
            if (m_stop) return;
            const size_t i = m_queue.front();
            m_queue.pop_front();
            Slot& s = slots[i];
            lock.unlock();
            s.storedSize = CompressBlock(compressor.get(), m_level, s.source.data(), s.sourceBytes, s.stored.data());
            lock.lock();
            s.ready = true;
            m_done.notify_all();
        }
    }

    uint32_t m_method;
    int m_level;
    std::mutex m_mutex;
    std::condition_variable m_work;
    std::condition_variable m_done;
    std::deque<size_t> m_queue;
    bool m_stop = false;
    std::vector<std::thread> m_workers;
};

CCompressController::CCompressController() = default;
CCompressController::~CCompressController() = default;

void CCompressController::SetSource(IStorageDevice* source, const char* sourceName, uint64_t firstSector,
                                    uint64_t sectorCount, uint32_t tracksPerCylinder) {
    m_source = source;
    m_sourceName = sourceName != nullptr ? sourceName : "";
    m_firstSector = firstSector;
    m_sectorCount = sectorCount;
    m_tracksPerCylinder = tracksPerCylinder;
}

void CCompressController::SetCompressor(ICompressor* compressor) { m_compressor.reset(compressor); }

bool CCompressController::Fail(const std::string& why) {
    m_error = why;
    LogInfo("Disk image: %s", why.c_str());
    return false;
}

namespace {

// The stream of one block with these settings; nothing when there is no compressor, or no finished stream fits.
std::optional<uint32_t> CompressStream(ICompressor* compressor, int level, uint32_t dictionary, const uint8_t* source,
                                       uint32_t length, uint8_t* output) {
    if (compressor == nullptr) return std::nullopt;
    uint32_t avail = kImageStoredBlockRoom;
    bool complete = false;
    if (compressor->Init(level, dictionary) == 0) {
        bool ok = true;
        uint8_t* position = output;
        compressor->SetInput(source, length);
        // Every pass has to use input or output room; one that uses neither has run out of room.
        while (ok && compressor->HasInput() > 0) {
            const uint32_t inputBefore = compressor->HasInput();
            const uint32_t roomBefore = avail;
            compressor->SetOutput(position, avail);
            if (compressor->Code(false) < 0) ok = false;
            position = static_cast<uint8_t*>(compressor->GetOutPtr());
            avail = compressor->GetAvailOut();
            if (position == nullptr || (compressor->HasInput() == inputBefore && avail == roomBefore)) ok = false;
        }
        // Only a finished stream is stored: a stream cut short by the room would decode to a short block.
        while (ok && !complete) {
            const uint32_t roomBefore = avail;
            compressor->SetOutput(position, avail);
            const int rc = compressor->Code(true);
            position = static_cast<uint8_t*>(compressor->GetOutPtr());
            avail = compressor->GetAvailOut();
            if (rc < 0 || position == nullptr) ok = false;
            else if (rc == 1) complete = true;
            else if (avail == roomBefore) ok = false;
        }
    }
    compressor->End();
    if (!complete) return std::nullopt;
    return kImageStoredBlockRoom - avail;
}

// The reader takes a record of whole sectors for a raw block when it is a whole block, or the image's last block,
// which may be short. The writer cannot know which block ends an image that is cut off or cancelled, so no stream of
// any block may have such a length.
bool ReadAsRawRecord(uint32_t storedSize) { return storedSize <= kImageBlockBytes && storedSize % kSectorSize == 0; }

}  // namespace

uint32_t CCompressController::CompressBlock(ICompressor* compressor, int level, const uint8_t* source, uint32_t length,
                                            uint8_t* output) {
    // A finished stream is kept however long, since it carries its codec's check and a raw record carries none. A
    // stream of a raw record's length is made again with other settings (another level for zlib and bzip2, a smaller
    // dictionary for LZMA), which mostly gives another length; only where none does is the block stored raw.
    const struct {
        int level;
        uint32_t dictionary;
    } tries[] = {{level, kImageDictionarySize}, {level <= 1 ? 9 : 1, 4u << 10}, {level == 5 ? 3 : 5, 64u << 10}};
    for (const auto& t : tries) {
        const std::optional<uint32_t> stream = CompressStream(compressor, t.level, t.dictionary, source, length, output);
        if (stream && !ReadAsRawRecord(*stream)) return *stream;
        // A block that does not compress with the image's own settings is stored raw, as it always was.
        if (!stream && &t == tries) break;
    }
    std::memcpy(output, source, length);
    return length;
}

bool CCompressController::CreateFiles() {
    m_image = std::make_unique<CImageFile>(m_imagePath.c_str());
    if (!m_image->OpenIndexFile(kFileCreateAlways)) {
        m_busy = m_image->IsBusy();
        return Fail(m_image->GetError());
    }
    if (!m_image->WriteImageHeader(m_sourceName.c_str(), m_method, m_tracksPerCylinder)) return Fail(m_image->GetError());
    if (!m_image->OpenSliceListFile(kFileCreateAlways)) return Fail(m_image->GetError());
    if (!m_image->OpenSliceFile(0, kFileCreateAlways)) return Fail(m_image->GetError());
    m_sliceCount = 1;
    return true;
}

bool CCompressController::AppendBlockToImage(const uint8_t* block, uint32_t storedSize) {
    const uint64_t sliceBytes = static_cast<uint64_t>(m_sliceSectors) * kSectorSize;
    const uint64_t q = (static_cast<uint64_t>(storedSize) + m_bytesInSlice + kImageSliceLead) / sliceBytes;
    if (q >= 1 || m_newSliceRequest != 0) {
        if (m_sliceCount >= kImageMaxSlices) {
            return Fail("The slice size is too small for this source: an image holds at most 59 slices");
        }
        if (!m_image->UpdateImageHeader(m_blocksInSlice, m_sliceCount)) return Fail(m_image->GetError());
        m_lastHeaderUpdate = std::chrono::steady_clock::now();
        // Every new slice is named after the image path as it stands now (the run page may have moved it).
        m_image->SetSliceBasePath(FullImagePath(m_imagePath));
        if (!m_image->OpenSliceFile(m_sliceCount, kFileCreateAlways)) return Fail(m_image->GetError());
        ++m_sliceCount;
        m_blocksInSlice = 0;
        m_bytesInSlice = 0;
    }
    if (!m_image->WriteIndexEntry(m_blockIndex, m_bytesInSlice + storedSize) ||
        !m_image->WriteSliceBlock(m_bytesInSlice, block, storedSize)) {
        // A full or failing target: the blocks before this one are still counted, so they stay readable.
        const std::string why = m_image->GetError();
        if (!m_image->CountOpenSlice(m_blocksInSlice)) {
            LogInfo("Disk image: the header could not count the blocks written (%s)", m_image->GetError().c_str());
        }
        return Fail(why);
    }
    ++m_blocksInSlice;
    m_bytesInSlice += storedSize;
    const auto now = std::chrono::steady_clock::now();
    if (m_blockIndex == 0 || m_blocksInSlice % kBlocksPerHeaderUpdate == 0 ||
        now - m_lastHeaderUpdate >= kHeaderUpdateInterval) {
        if (!m_image->CountOpenSlice(m_blocksInSlice)) return Fail(m_image->GetError());
        m_lastHeaderUpdate = now;
    }
    return true;
}

bool CCompressController::CreateDiskImage(ICompressCallBack* callback) {
    m_error.clear();
    m_busy = false;
    m_unreadableSectors = 0;
    m_unreadableRun = {};
    m_goneAt.reset();
    m_blocksInSlice = m_bytesInSlice = m_sliceCount = m_blockIndex = 0;
    if (m_source == nullptr) return Fail("There is no source to image");
    if (m_imagePath.empty()) return Fail("There is no image path");
    // The slice list names the slices by full paths, so the image reads the same from any folder.
    m_imagePath = FullImagePath(m_imagePath);
    if (m_imagePath.size() > kMaxImagePathChars) return Fail("The image's full path is longer than 259 characters");
    // Smaller slices could not hold one block; larger ones would overflow the 32-bit offsets of the index.
    if (m_sliceSectors < kImageMinSliceSectors || m_sliceSectors > kImageMaxSliceSectors) {
        return Fail("The slice size must be from " + std::to_string(kImageMinSliceSectors) + " to " +
                    std::to_string(kImageMaxSliceSectors) + " sectors");
    }
    const uint64_t blocks = m_sectorCount / kImageBlockSectors + (m_sectorCount % kImageBlockSectors != 0 ? 1 : 0);
    // An image of no blocks could not be told from one whose run stopped before its first block.
    if (blocks == 0) return Fail("The range holds no sectors: there is nothing to image");
    if (blocks > kMaxBlocks || m_firstSector + m_sectorCount < m_firstSector) return Fail("The range is too large for an image");
    std::string listPath;
    if (!MakeSliceListPath(m_imagePath, listPath)) {
        return Fail("The image path " + m_imagePath + " has no \".\" in its file name, so it cannot have a slice list");
    }
    // The slice list would be created over the index just made.
    if (listPath == m_imagePath) return Fail("The image path " + m_imagePath + " names the image's slice list");
    if (!CreateFiles()) return false;
    m_lastHeaderUpdate = std::chrono::steady_clock::now();
    KeepCoderMemoryInHeap();
    m_sourceSectors = m_source->GetTotalSectors();
    if (m_firstSector + m_sectorCount > m_sourceSectors) {
        LogInfo("Disk image: the range ends at sector %llu, past the source's end at %llu; the image holds zeros there",
                static_cast<unsigned long long>(m_firstSector + m_sectorCount),
                static_cast<unsigned long long>(m_sourceSectors));
    }

    const size_t slotCount = m_threads > 1 ? 2 * static_cast<size_t>(m_threads) : 1;
    Pipeline pipeline(slotCount, m_threads > 1 ? m_threads : 0, m_compressor != nullptr, m_method, m_level);
    const bool parallel = pipeline.WorkerCount() > 0;
    uint64_t nextRead = 0;
    uint64_t readable = blocks;  // the blocks before the one whose read found the device gone
    auto readAhead = [&](uint64_t upTo) {
        for (; nextRead < upTo && nextRead < readable; ++nextRead) {
            Pipeline::Slot& s = pipeline.slots[nextRead % slotCount];
            const uint64_t first = m_firstSector + nextRead * kImageBlockSectors;
            const uint64_t left = m_sectorCount - nextRead * kImageBlockSectors;
            const uint32_t sectors = left < kImageBlockSectors ? static_cast<uint32_t>(left) : kImageBlockSectors;
            std::memset(s.source.data(), 0, s.source.size());
            ReadBlock(s.source.data(), first, sectors);
            if (m_source->GoneAtSector()) {
                readable = nextRead;
                break;
            }
            s.sourceBytes = sectors * kSectorSize;
            if (parallel) pipeline.Submit(nextRead % slotCount);
        }
    };

    if (callback != nullptr) callback->Begin(0, blocks);
    for (uint64_t i = 0; i < blocks; ++i) {
        if (callback != nullptr && callback->IsCancelled() != 0) break;
        m_newSliceRequest = callback != nullptr ? static_cast<uint32_t>(callback->IsNewSliceRequested()) : 0;
        readAhead(i + slotCount);
        if (i >= readable) break;
        Pipeline::Slot& s = pipeline.slots[i % slotCount];
        if (parallel) {
            pipeline.WaitReady(i % slotCount);
        } else {
            s.storedSize = CompressBlock(m_compressor.get(), m_level, s.source.data(), s.sourceBytes, s.stored.data());
        }
        if (!AppendBlockToImage(s.stored.data(), s.storedSize)) {
            LogUnreadableRun();
            return false;
        }
        ++m_blockIndex;
        if (callback != nullptr) {
            callback->BlockWritten(s.storedSize);
            callback->BlockDone(i);
            callback->PumpMessages();
        }
    }
    LogUnreadableRun();
    // The header counts the blocks written, so the image reaches as far as the device answered and no further.
    m_goneAt = m_source->GoneAtSector();
    if (m_goneAt) {
        LogInfo("Disk image: the device stopped answering at sector %llu; the image holds its first %u blocks",
                static_cast<unsigned long long>(*m_goneAt), m_blockIndex);
    }
    // Only an image of the whole range is finished; a cancelled one, or one whose device went, counts its blocks and
    // reads as not finished.
    if (!m_image->FinishWritten(m_blocksInSlice, m_blockIndex == blocks)) return Fail(m_image->GetError());
    return true;
}

void CCompressController::ReadBlock(uint8_t* buffer, uint64_t firstSector, uint32_t sectors) {
    // The image keeps every sector that can be read, and zeros for the others, which the device names. A device may
    // answer a read that runs past its end with zeros and true: what lies past the end is not asked for, and is
    // counted with the unreadable sectors.
    const uint64_t inside = firstSector < m_sourceSectors ? std::min<uint64_t>(sectors, m_sourceSectors - firstSector) : 0;
    std::vector<SectorRun> unreadable;
    if (inside != 0) m_source->ReadSectorsNotingUnreadable(buffer, firstSector, inside, unreadable);
    // A block the device went away in is not kept, so its zeros are not counted.
    if (m_source->GoneAtSector()) return;
    for (const SectorRun& run : unreadable) {
        for (uint64_t s = 0; s < run.sectorCount; ++s) NoteUnreadable(run.firstSector + s);
    }
    for (uint64_t s = firstSector + inside; s < firstSector + sectors; ++s) NoteUnreadable(s);
}

void CCompressController::NoteUnreadable(uint64_t sector) {
    ++m_unreadableSectors;
    if (m_unreadableRun.sectorCount != 0 && sector == m_unreadableRun.firstSector + m_unreadableRun.sectorCount) {
        ++m_unreadableRun.sectorCount;
        return;
    }
    LogUnreadableRun();
    m_unreadableRun = {sector, 1};
}

void CCompressController::LogUnreadableRun() {
    if (m_unreadableRun.sectorCount == 0) return;
    LogInfo("Disk image: %llu sectors from sector %llu could not be read; the image holds zeros for them",
            static_cast<unsigned long long>(m_unreadableRun.sectorCount),
            static_cast<unsigned long long>(m_unreadableRun.firstSector));
    m_unreadableRun = {};
}
