// Test helper: writes exFAT entry sets, FAT chains and bitmap bits into an image made by mkfs.exfat, since no
// Debian tool fills an exFAT image without mounting it.
#pragma once

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

namespace velta::test {

class ExFatImageWriter {
public:
    // One entry set written into a directory: where it lies, so it can be deleted later.
    struct Entry {
        uint64_t setOffset = 0;  // image byte offset of the File entry
        uint32_t secondaryCount = 0;
        uint32_t firstCluster = 0;
        uint32_t clusterCount = 0;
        bool chained = false;
    };

    explicit ExFatImageWriter(const std::string& path);
    bool ok() const { return m_ok; }

    uint32_t RootCluster() const { return m_rootCluster; }
    uint32_t ClusterBytes() const { return m_clusterBytes; }
    uint64_t ClusterOffset(uint32_t cluster) const;

    // Writes a file into the directory whose first cluster is dir (dirChained: whether that directory has a
    // FAT chain). chained = false writes NoFatChain (flags 3). fragment puts a free cluster between its clusters.
    Entry AddFile(uint32_t dir, const std::string& utf8Name, const std::string& data, bool chained,
                  bool fragment = false);
    Entry AddDirectory(uint32_t dir, const std::string& utf8Name, bool chained);

    // Clears bit 7 of every entry type of the set and frees its clusters in the bitmap; the FAT keeps its links.
    void Delete(const Entry& entry);

    // Writes a FAT entry directly (crafted faults).
    void SetFatEntry(uint32_t cluster, uint32_t value);
    uint32_t GetFatEntry(uint32_t cluster);

    // Sets the volume serial in both boot regions and their checksums, so the image is byte-stable.
    void PinVolumeSerial(uint32_t serial);

    void Flush() { m_file.flush(); }

private:
    Entry AddSet(uint32_t dir, const std::string& utf8Name, uint16_t attributes, const std::string& data,
                 bool chained, bool fragment, bool directory);
    std::vector<uint32_t> Allocate(uint32_t count, bool fragment);
    uint64_t FreeSlot(uint32_t dir, uint32_t entries);
    void SetBitmapBit(uint32_t cluster, bool used);
    void ReadAt(uint64_t offset, void* out, size_t n);
    void WriteAt(uint64_t offset, const void* in, size_t n);

    std::fstream m_file;
    bool m_ok = false;
    uint64_t m_fatOffset = 0;  // bytes
    uint64_t m_heapOffset = 0;  // bytes
    uint32_t m_clusterBytes = 0;
    uint32_t m_clusterCount = 0;
    uint32_t m_rootCluster = 0;
    uint32_t m_bitmapCluster = 0;
    uint32_t m_nextFree = 2;
};

}  // namespace velta::test
