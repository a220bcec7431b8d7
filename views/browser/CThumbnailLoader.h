// The thumbnail side of a file list: the request queue (newest first, at most 40), the cache of made thumbnails
// keyed by node, and the loader thread that extracts each requested file into memory and shrinks
// its picture.
#pragma once

#include <QImage>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class CFileNode;
class IFileRecoverCallback;
class IStorageDevice;

class CThumbnailLoader {
public:
    // Writes the node's data to the path; true on success. Runs on the loader thread.
    using Extractor = std::function<bool(CFileNode* node, const std::string& path, IFileRecoverCallback* callback)>;
    // Told on the loader thread that a node's entry was made; it must only queue work for the user-interface thread.
    using Loaded = std::function<void(const CFileNode* node)>;

    CThumbnailLoader();
    // Stops the loader and waits for it (see Stop).
    ~CThumbnailLoader();
    CThumbnailLoader(const CThumbnailLoader&) = delete;
    CThumbnailLoader& operator=(const CThumbnailLoader&) = delete;

    // The device files are read from through the recovered-file writer (used when no extractor is set).
    void SetDevice(IStorageDevice* device);
    void SetExtractor(Extractor extractor);
    void SetLoadedHandler(Loaded loaded);

    // Queues the nodes that are not cached or queued yet, each at the front; past 40 the oldest are dropped.
    void Hint(const std::vector<CFileNode*>& nodes);
    // Empties the queue only (the view was switched to).
    void ClearQueue();
    // Empties queue and cache and cuts a running extraction short. With waitForNode it returns only once the
    // loader holds no node, so the nodes may be freed afterwards; that wait is one read of the device long.
    void Reset(bool waitForNode);
    // Asks the loader to end and waits for its thread; a running extraction ends at its next block.
    void Stop();

    // The entry for a node: false when there is none; otherwise *image is the thumbnail or a null image when the
    // file has none.
    bool Cached(const CFileNode* node, QImage* image) const;
    std::vector<CFileNode*> QueuedNodes() const;
    bool Exited() const { return m_exited.load(); }
    // Extractions started since construction (tests).
    int Extractions() const { return m_extractions.load(); }

private:
    void Run();
    QImage Load(CFileNode* node);

    mutable std::mutex m_lock;
    std::condition_variable m_wake;
    std::deque<CFileNode*> m_queue;
    std::map<const CFileNode*, QImage> m_cache;
    CFileNode* m_busy = nullptr;  // the node the loader reads now
    uint64_t m_generation = 0;    // advanced by Reset: a load begun before it is thrown away
    IStorageDevice* m_device = nullptr;
    Extractor m_extractor;
    Loaded m_loaded;
    std::atomic<bool> m_quit{false};
    std::atomic<bool> m_abort{false};  // the running extraction is to end now
    std::atomic<bool> m_exited{false};
    std::atomic<int> m_extractions{0};
    std::thread m_thread;
};

// The picture of a file as a thumbnail (ThumbSize), decoded within the decode limit; null when it is not a picture.
QImage DecodeThumbnail(const std::string& path);
QImage DecodeThumbnail(const QByteArray& bytes);
