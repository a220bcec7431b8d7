// Writes a sector range of a device as a disk image: blocks of 256 sectors, compressed or stored, in slices.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "CImageFile.h"
#include "ICompressCallBack.h"
#include "storage/codec/ICompressor.h"
#include "storage/device/CUnreadableSectors.h"
#include "storage/device/IStorageDevice.h"

class CCompressController {
public:
    CCompressController();
    ~CCompressController();
    CCompressController(const CCompressController&) = delete;
    CCompressController& operator=(const CCompressController&) = delete;

    void SetSource(IStorageDevice* source, const char* sourceName, uint64_t firstSector, uint64_t sectorCount,
                   uint32_t tracksPerCylinder);
    void SetMethod(uint32_t method) { m_method = method; }
    void SetLevel(int level) { m_level = level; }
    void SetSliceSize(uint32_t sectors) { m_sliceSectors = sectors; }
    void SetCompressor(ICompressor* compressor);  // owned; null stores every block raw
    // During a run (from the writer's own thread, inside IsNewSliceRequested) it names the slices that follow.
    void SetImagePath(const char* path) { m_imagePath = path != nullptr ? path : ""; }
    // Blocks are independent streams, so further threads may compress ahead; the image is the same byte for byte.
    void SetThreadCount(unsigned threads) { m_threads = threads == 0 ? 1 : threads; }

    // Writes the whole image. False, with GetError() telling why, when a file cannot be created or written;
    // a cancel is not a failure and leaves a valid image of the blocks written, which reads as not finished. A device
    // found gone ends the run the same way: the image holds the blocks read before it went, and GetGoneAtSector()
    // says where. The slice list names the slices by full paths.
    bool CreateDiskImage(ICompressCallBack* callback);
    const std::string& GetError() const { return m_error; }
    // The last run found another job writing the image and changed none of its files.
    bool IsImageBusy() const { return m_busy; }
    // Sectors of the last run that could not be read: the image holds zeros for them.
    uint64_t GetUnreadableSectors() const { return m_unreadableSectors; }
    // The blocks the last run wrote.
    uint32_t GetBlocksWritten() const { return m_blockIndex; }
    // The source's sector whose read found it gone in the last run, if one did.
    std::optional<uint64_t> GetGoneAtSector() const { return m_goneAt; }

    // One block as stored: a complete stream of the compressor that fits the room and whose length is not one the
    // reader takes for a raw record, else the raw bytes. Returns the stored size.
    static uint32_t CompressBlock(ICompressor* compressor, int level, const uint8_t* source, uint32_t length,
                                  uint8_t* output);

private:
    struct Pipeline;

    bool CreateFiles();
    bool AppendBlockToImage(const uint8_t* block, uint32_t storedSize);
    bool Fail(const std::string& why);
    void ReadBlock(uint8_t* buffer, uint64_t firstSector, uint32_t sectors);
    void NoteUnreadable(uint64_t sector);
    void LogUnreadableRun();

    std::unique_ptr<CImageFile> m_image;
    std::string m_imagePath;
    uint32_t m_blocksInSlice = 0;
    uint32_t m_bytesInSlice = 0;
    uint32_t m_sliceCount = 0;
    uint32_t m_blockIndex = 0;
    std::chrono::steady_clock::time_point m_lastHeaderUpdate;

    IStorageDevice* m_source = nullptr;
    std::string m_sourceName;
    uint32_t m_tracksPerCylinder = kImageDefaultTracks;
    uint64_t m_firstSector = 0;
    uint64_t m_sectorCount = 0;
    uint64_t m_sourceSectors = 0;  // the source's size when the run began

    std::unique_ptr<ICompressor> m_compressor;
    uint32_t m_method = 0;
    uint32_t m_sliceSectors = kImageMaxSliceSectors;
    int m_level = 1;
    uint32_t m_newSliceRequest = 0;
    unsigned m_threads = 1;
    std::string m_error;
    bool m_busy = false;
    uint64_t m_unreadableSectors = 0;
    SectorRun m_unreadableRun;  // the run being found, logged once it ends
    std::optional<uint64_t> m_goneAt;
};
