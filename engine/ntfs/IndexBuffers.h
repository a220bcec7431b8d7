// INDX index buffers, $INDEX_ROOT entries and RCRD log pages.
#pragma once

#include <cstddef>
#include <cstdint>

#include "NtfsAttributes.h"
#include "NtfsFormat.h"
#include "platform/ByteReader.h"

// Asked of every sector of a deep scan: kept inline.
inline bool HasIndxSignature(const uint8_t* buffer, size_t length) {
    return velta::ByteReader(buffer, length).le32(0) == ntfs::kIndxSignature;
}
bool CheckIndxBuffer(const uint8_t* buffer, size_t length);
// Entries that share one parent and declare sane sizes; reads no entry that does not fit the buffer.
bool CheckIndxEntries(const uint8_t* buffer, size_t length);
// Header, fix-up (must match), entries, fix-up undone.
bool ValidateIndxBuffer(uint8_t* buffer, size_t length);
// Low 32 bits of the first entry's parent reference; -1 when the entry does not fit.
int64_t GetIndxFirstParent(const uint8_t* buffer, size_t length);

inline bool HasRcrdSignature(const uint8_t* page, size_t length) {
    return velta::ByteReader(page, length).le32(0) == ntfs::kRcrdSignature;
}
bool CheckRcrdPage(const uint8_t* page, size_t length);

// The directory's own record number as its index-root entries name it; -1 when they disagree or there are none.
int64_t GetIndexRootParent(const AttributeRef& attribute);

bool IsClusterStart(uint64_t sector, uint64_t cluster, uint64_t partitionStart, uint32_t sectorsPerCluster);
