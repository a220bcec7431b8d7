// Reads image blocks through the index: each block is found from the slices' block counts, decompressed or raw.
#include "CImageFileDeviceWithDecompress.h"

#include <cstring>
#include <sys/stat.h>

#include "platform/Log.h"

CImageFileDeviceWithDecompress::CImageFileDeviceWithDecompress(const char* indexPath)
    : m_image(indexPath), m_data(kImageStoredBlockRoom), m_block(kImageStoredBlockRoom) {
    if (!m_image.OpenIndexFile(kFileOpenRead)) return;
    m_indexOpen = true;
    uint8_t raw[kImageHeaderSize];
    if (!m_image.ReadHeader(raw)) {
        LogInfo("Disk image %s: the index header is incomplete", m_image.GetIndexPath().c_str());
        return;
    }
    const ImageHeader header = DecodeImageHeader(raw);
    m_indexLayout = IsImageIndexLayout(header, m_image.IndexFileBytes());
    m_method = header.method;
    m_decompressor.reset(CreateDecompressor(static_cast<int>(header.method)));
    // Only entries the index file holds can be located; a larger count is damage, not zeros to scan through.
    const uint64_t indexBytes = m_image.IndexFileBytes();
    const uint64_t entries = indexBytes > kImageHeaderSize ? (indexBytes - kImageHeaderSize) / 4 : 0;
    uint64_t blocks = header.totalBlocks;
    if (blocks > entries) {
        LogInfo("Disk image %s: the header counts %u blocks, the index holds %llu", m_image.GetIndexPath().c_str(),
                header.totalBlocks, static_cast<unsigned long long>(entries));
        blocks = entries;
    }
    m_totalSectors = blocks * kImageBlockSectors;
    if (header.sliceCount > kImageMaxSlices) {
        LogInfo("Disk image %s: the header counts %u slices, at most 59 fit", m_image.GetIndexPath().c_str(),
                header.sliceCount);
        return;
    }
    m_blocksPerSlice.assign(header.blocksInSlice.begin(), header.blocksInSlice.begin() + header.sliceCount);
    m_firstBlockOfSlice.push_back(0);
    for (uint32_t n : m_blocksPerSlice) m_firstBlockOfSlice.push_back(m_firstBlockOfSlice.back() + n);
    m_image.OpenSliceListFile(kFileOpenRead);
}

void CImageFileDeviceWithDecompress::ReadSourceName(char (&buffer)[kImageSourceNameSize]) {
    uint8_t raw[kImageHeaderSize];
    if (!m_indexOpen) return;
    m_image.ReadHeader(raw);
    std::memcpy(buffer, raw + kImageSourceNameOffset, kImageSourceNameSize);
    buffer[kImageSourceNameSize - 1] = 0;
}

bool CImageFileDeviceWithDecompress::VerifySliceFiles() {
    std::string listPath;
    struct stat st {};
    const std::string& indexPath = m_image.GetIndexPath();
    if (::stat(indexPath.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    if (!m_indexOpen || !MakeSliceListPath(indexPath, listPath)) return false;
    uint8_t raw[kImageHeaderSize];
    if (!m_image.ReadHeader(raw)) return false;
    const uint32_t slices = DecodeImageHeader(raw).sliceCount;
    if (slices > kImageMaxSlices || !m_image.OpenSliceListFile(kFileOpenRead)) return false;
    for (uint32_t s = 0; s < slices; ++s) {
        if (m_image.LocateSlice(s).empty()) return false;
    }
    return true;
}

bool CImageFileDeviceWithDecompress::ReadSectors(void* buffer, uint64_t firstSector, uint64_t sectorCount) {
    if (firstSector > m_totalSectors || sectorCount > m_totalSectors) return false;
    const uint64_t n = sectorCount < m_totalSectors - firstSector ? sectorCount : m_totalSectors - firstSector;
    auto* out = static_cast<uint8_t*>(buffer);
    // Sectors that no block delivers (beyond the end, or in a slice that is missing) read as zeros.
    std::memset(out, 0, sectorCount * kSectorSize);
    std::vector<uint8_t>& block = m_block;
    std::memset(block.data(), 0, block.size());
    uint64_t pos = firstSector;
    int64_t rem = static_cast<int64_t>(n);
    do {
        const uint64_t w = pos % kImageBlockSectors;
        const uint64_t b = pos / kImageBlockSectors;
        const uint64_t u = kImageBlockSectors - w;
        size_t s = 0;
        while (s < m_blocksPerSlice.size() && m_firstBlockOfSlice[s + 1] < b + 1) ++s;
        if (s == m_blocksPerSlice.size()) break;
        ReadBlock(static_cast<uint32_t>(s), static_cast<uint32_t>(b), block.data());
        const uint64_t take = static_cast<uint64_t>(rem) < u ? static_cast<uint64_t>(rem) : u;
        std::memcpy(out, block.data() + w * kSectorSize, take * kSectorSize);
        std::memset(block.data(), 0, block.size());
        out += take * kSectorSize;
        pos += take;
        rem -= static_cast<int64_t>(u);
    } while (rem > 0);
    return true;
}

bool CImageFileDeviceWithDecompress::GetBlockLocation(uint32_t slice, uint32_t block, uint32_t& start, uint32_t& length) {
    uint32_t end = 0;
    if (!m_image.ReadIndexEntry(block, end)) return false;
    // The first block of every slice starts at 0; the others start where the block before them ends.
    start = 0;
    if (block > m_firstBlockOfSlice[slice] && !m_image.ReadIndexEntry(block - 1, start)) return false;
    if (end < start || end - start > kImageStoredBlockRoom || end - start == 0) return false;
    if (static_cast<uint64_t>(end) > m_image.SliceDataBytes()) return false;
    length = end - start;
    return true;
}

bool CImageFileDeviceWithDecompress::ReadBlock(uint32_t slice, uint32_t block, uint8_t* output) {
    if (!m_image.OpenSliceFile(slice, kFileOpenRead)) {
        LogInfo("Disk image %s: slice %u cannot be opened, block %u reads as zeros", m_image.GetIndexPath().c_str(), slice,
                block);
        return false;
    }
    uint32_t start = 0, length = 0;
    if (!GetBlockLocation(slice, block, start, length)) {
        LogInfo("Disk image %s: block %u has a damaged index entry and reads as zeros", m_image.GetIndexPath().c_str(),
                block);
        return false;
    }
    std::memset(m_data.data(), 0, length);
    if (m_image.ReadSliceData(m_data.data(), length, start) != static_cast<int64_t>(length)) {
        LogInfo("Disk image %s: block %u cannot be read and reads as zeros", m_image.GetIndexPath().c_str(), block);
        return false;
    }
    bool decoded = false;
    if (m_decompressor) {
        m_decompressor->Init();
        m_decompressor->SetInput(m_data.data(), length);
        m_decompressor->SetOutput(output, kImageBlockBytes);
        decoded = m_decompressor->Run() >= 0;
        m_decompressor->End();
    }
    // Nothing marks a block stored raw: a block that does not decode is taken as it is.
    if (!decoded) std::memcpy(output, m_data.data(), length);
    return true;
}
