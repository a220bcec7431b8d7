// Files spread over several FILE records: attribute lists, extension records, and the volume label.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "NTFSRunList.h"
#include "NtfsAttributes.h"

class IStorageDevice;

struct ExtensionRecordRef {
    int64_t sector = -1;  // -1 until resolved
    int64_t recordNumber = -1;
};

// Reads the clusters the mapping pairs name into buffer, run by run, stopping before a run that would not fit.
// Sparse runs are zero-filled; a run of no length or below cluster 0, or a failed read, gives false.
bool ReadNonResidentValue(const uint8_t* pairs, int pairsLength, uint8_t* buffer, uint64_t bufferSize,
                          uint64_t partitionStart, uint32_t sectorsPerCluster, IStorageDevice* device);

// The records named by the first $ATTRIBUTE_LIST, each once, in list order; empty when there are none.
std::vector<ExtensionRecordRef> ReadAttributeListReferences(uint8_t* record, size_t length, uint64_t partitionStart,
                                                            uint32_t sectorsPerCluster, IStorageDevice* device);
// The same references with their sectors, leaving out those the MFT runs do not map and the base record itself.
std::vector<ExtensionRecordRef> ResolveExtensionRecords(uint8_t* record, size_t length, int64_t recordSector,
                                                        uint32_t sectorsPerCluster, int64_t partitionStart,
                                                        IStorageDevice* device, const NTFSRunList& mftRuns,
                                                        uint32_t sectorsPerRecord);

class ExtensionRecordLoader {
public:
    ExtensionRecordLoader(IStorageDevice* device, int64_t sector, int64_t recordNumber)
        : m_device(device), m_sector(sector), m_recordNumber(recordNumber) {}

    // The 1024-byte record, fixed up when it checks; null when the sector is negative or cannot be read.
    uint8_t* Load();
    int64_t GetSector() const { return m_sector; }
    int64_t GetRecordNumber() const { return m_recordNumber; }

private:
    IStorageDevice* m_device;
    std::unique_ptr<uint8_t[]> m_buffer;
    bool m_tried = false;
    int64_t m_sector;
    int64_t m_recordNumber;
};

class MultiRecordFile {
public:
    // The base buffer stays the caller's; it is fixed up while the object lives.
    MultiRecordFile(uint8_t* record, size_t length, int64_t recordSector, IStorageDevice* device,
                    const std::vector<ExtensionRecordRef>* extensions);
    ~MultiRecordFile();
    MultiRecordFile(const MultiRecordFile&) = delete;
    MultiRecordFile& operator=(const MultiRecordFile&) = delete;

    bool IsValid() const { return m_record != nullptr; }
    const uint8_t* BaseRecord() const { return m_record; }
    size_t BaseLength() const { return m_length; }

    // The n-th attribute of the type across the base record and then the extension records in list order.
    AttributeRef FindAttribute(uint32_t type, int n, size_t* offsetInRecord = nullptr,
                               int64_t* recordSector = nullptr);

private:
    uint8_t* m_record = nullptr;
    size_t m_length = 0;
    bool m_fixedUp = false;
    int64_t m_sector;
    std::vector<std::unique_ptr<ExtensionRecordLoader>> m_loaders;
};

// The label in the $VOLUME_NAME of a $Volume record of 1024 bytes, at most 80 bytes; false when there is none.
bool ReadVolumeLabel(uint8_t* record, std::string& label);
