// The loader thread: one request at a time, copied out under the lock, extracted and decoded without it, and kept
// only when no reset came in between.
#include "views/browser/CThumbnailLoader.h"

#include <QBuffer>
#include <QImageReader>
#include <algorithm>
#include <chrono>
#include <cstdio>

#include "app/dialogs/CBreviaryImageLoadCallback.h"
#include "engine/model/CFileNode.h"
#include "engine/model/IFileProperties.h"
#include "engine/writer/RecoveredFileWriter.h"
#include "platform/Log.h"
#include "views/browser/ThumbnailRules.h"
#include "views/platform/TempFiles.h"

namespace {

// Makes thumbnails on a thread of its own. Hint queues nodes, Run takes them one at a time, Load
// extracts the file and decodes it, and the result goes into the cache before the loaded handler
// is called. m_lock guards the queue, the cache, the busy node and the generation, and is released
// during extraction, decoding and the handler. Reset empties queue and cache and, with waitForNode
// set, returns only when the extraction no longer uses its node.
constexpr auto kIdleWait = std::chrono::milliseconds(100);
constexpr const char* kTempPrefix = "~@!";

}  // namespace

namespace {

QImage DecodeThumbnailFrom(QImageReader& reader) {
    // Qt applies this limit to the whole process, not to this reader alone; an image that needs
    // more is refused and read returns a null one.
    reader.setAllocationLimit(kThumbnailDecodeLimitMiB);
    const QSize size = reader.size();
    if (size.isValid()) reader.setScaledSize(ThumbSize(size));
    QImage image = reader.read();
    if (image.isNull()) return {};
    // Formats that cannot scale while decoding arrive at full size.
    const QSize want = ThumbSize(image.size());
    if (image.size() != want) image = image.scaled(want, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return image;
}

}  // namespace

QImage DecodeThumbnail(const std::string& path) {
    QImageReader reader(QString::fromStdString(path));
    return DecodeThumbnailFrom(reader);
}

QImage DecodeThumbnail(const QByteArray& bytes) {
    QBuffer buffer;
    // setData has no effect on an open buffer, so it comes before open.
    buffer.setData(bytes);
    if (!buffer.open(QIODevice::ReadOnly)) return {};
    QImageReader reader(&buffer);
    return DecodeThumbnailFrom(reader);
}

CThumbnailLoader::CThumbnailLoader() { m_thread = std::thread([this] { Run(); }); }

CThumbnailLoader::~CThumbnailLoader() { Stop(); }

void CThumbnailLoader::SetDevice(IStorageDevice* device) {
    std::lock_guard<std::mutex> g(m_lock);
    m_device = device;
}

void CThumbnailLoader::SetExtractor(Extractor extractor) {
    std::lock_guard<std::mutex> g(m_lock);
    m_extractor = std::move(extractor);
}

void CThumbnailLoader::SetLoadedHandler(Loaded loaded) {
    std::lock_guard<std::mutex> g(m_lock);
    m_loaded = std::move(loaded);
}

void CThumbnailLoader::Hint(const std::vector<CFileNode*>& nodes) {
    {
        std::lock_guard<std::mutex> g(m_lock);
        for (CFileNode* n : nodes) {
            if (n == nullptr || m_cache.count(n) != 0) continue;
            if (std::find(m_queue.begin(), m_queue.end(), n) != m_queue.end()) continue;
            // The newest request goes to the front and the oldest drops off the back: hinting
            // nodes 1, 2, 3 on an empty queue loads 3 first.
            m_queue.push_front(n);
            if (m_queue.size() > static_cast<size_t>(kThumbnailQueueLimit)) m_queue.pop_back();
        }
    }
    m_wake.notify_all();
}

void CThumbnailLoader::ClearQueue() {
    std::lock_guard<std::mutex> g(m_lock);
    m_queue.clear();
}

void CThumbnailLoader::Reset(bool waitForNode) {
    std::unique_lock<std::mutex> g(m_lock);
    m_queue.clear();
    m_cache.clear();
    // An extraction started under the old number finds the mismatch in Run and its image is
    // dropped, even when nobody waits for it here.
    ++m_generation;
    // The running extraction is of no use any more; the writer asks its callback after every block.
    m_abort = true;
    // The wait releases m_lock, which the loader thread needs to clear m_busy.
    if (waitForNode) m_wake.wait(g, [this] { return m_busy == nullptr; });
}

void CThumbnailLoader::Stop() {
    {
        std::lock_guard<std::mutex> g(m_lock);
        m_queue.clear();
        m_quit = true;
        m_abort = true;
    }
    m_wake.notify_all();
    // The lock is already released here, since the thread must take it to see m_quit. The joinable
    // test lets the destructor call Stop again after an explicit one.
    if (m_thread.joinable()) m_thread.join();
}

bool CThumbnailLoader::Cached(const CFileNode* node, QImage* image) const {
    std::lock_guard<std::mutex> g(m_lock);
    const auto it = m_cache.find(node);
    if (it == m_cache.end()) return false;
    if (image != nullptr) *image = it->second;
    return true;
}

std::vector<CFileNode*> CThumbnailLoader::QueuedNodes() const {
    std::lock_guard<std::mutex> g(m_lock);
    return {m_queue.begin(), m_queue.end()};
}

QImage CThumbnailLoader::Load(CFileNode* node) {
    // Called with m_busy == node; the node stays alive until m_busy is cleared.
    if (!ShouldExtractForThumbnail(node->GetProperties())) return {};
    // Read into memory where it fits: a thumbnail must never write its file over the free space of the source.
    velta::views::ShownFile shown;
    if (!shown.Make(static_cast<uint64_t>(node->GetProperties()->GetFileSize()), kTempPrefix)) return {};
    const std::string& path = shown.Path();
    ++m_extractions;
    CBreviaryImageLoadCallback callback(&m_abort);
    bool written = false;
    if (m_extractor) {
        written = m_extractor(node, path, &callback);
    } else {
        RecoverFileJob job;
        job.targetDescriptor = shown.Descriptor();
        written = RecoverOneFile(&callback, m_device, job, node, path.c_str(), false);
    }
    {
        // Decoding reads only the temporary file: the node is free to go.
        std::lock_guard<std::mutex> g(m_lock);
        m_busy = nullptr;
    }
    // Wakes a Reset waiting for this node before decoding starts, so that its caller does not wait
    // for that too.
    m_wake.notify_all();
    QImage image;
    if (written && !m_abort) image = shown.InMemory() ? DecodeThumbnail(shown.Bytes()) : DecodeThumbnail(path);
    else if (!written) DebugTrace("Recover file failed\n");
    return image;
}

void CThumbnailLoader::Run() {
    std::unique_lock<std::mutex> g(m_lock);
    for (;;) {
        m_wake.wait_for(g, kIdleWait, [this] { return m_quit.load() || !m_queue.empty(); });
        if (m_quit) break;
        if (m_queue.empty()) continue;
        CFileNode* node = m_queue.front();
        m_queue.pop_front();
        m_busy = node;
        m_abort = false;
        const uint64_t generation = m_generation;
        g.unlock();
        QImage image = Load(node);
        g.lock();
        m_busy = nullptr;
        m_wake.notify_all();
        if (generation != m_generation || m_quit) continue;
        // A null image from a failed or skipped file is stored as well, so Hint does not queue
        // that node again until a Reset.
        m_cache[node] = std::move(image);
        if (m_loaded) {
            // The handler is copied and called without the lock, so it can call Cached, which
            // takes the same non-recursive mutex.
            const Loaded loaded = m_loaded;
            g.unlock();
            loaded(node);
            g.lock();
        }
    }
    m_exited = true;
    DebugTrace("Exit thread. \n");
}
