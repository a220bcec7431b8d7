// Turns one NTFS FILE record (with its extension records) into the properties of a found file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

class CNTFSFileProperties;
class CSearchedPartitionInfo;
class IStorageDevice;
class MultiRecordFile;

// Null for a record without a usable name or whose run list cannot be stored. parent gets the record number of
// the folder the names point at, -1 when none does.
std::unique_ptr<CNTFSFileProperties> ParseFileRecord(MultiRecordFile& file, int64_t recordSector, int64_t& parent);

// Names NTFS itself keeps in a volume's metadata, which a user's files never start with.
bool IsNTFSSystemFileName(std::string_view name);
bool IsTransactionDirName(std::string_view name);

// Whether a deleted file's first data sector still looks like its type; types without a test pass unread.
bool CheckDeletedFileHeader(const char* name, size_t nameLength, int64_t firstCluster, int64_t fileSize,
                            int64_t partitionStart, uint32_t sectorsPerCluster, IStorageDevice* device,
                            const CSearchedPartitionInfo& info);
