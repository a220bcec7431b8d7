// The attribute walk of a FILE record, its checks, and the fields and data runs read from attributes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "NTFSRunList.h"
#include "NtfsFormat.h"
#include "platform/ByteReader.h"

// One attribute inside a record buffer: data points at its header, length is its declared length, which the
// walk has checked against the buffer. Field reads go through reader(), so a short attribute reads zeros.
struct AttributeRef {
    const uint8_t* data = nullptr;
    size_t length = 0;
    size_t offset = 0;  // inside its record

    explicit operator bool() const { return data != nullptr; }
    velta::ByteReader reader() const { return velta::ByteReader(data, length); }

    uint32_t Type() const { return reader().le32(ntfs::kAttrType); }
    bool IsNonResident() const { return reader().u8(ntfs::kAttrNonResident) != 0; }
    bool IsNamed() const { return reader().u8(ntfs::kAttrNameLength) != 0; }
    uint16_t Flags() const { return reader().le16(ntfs::kAttrFlags); }
    uint32_t ValueLength() const { return reader().le32(ntfs::kAttrValueLength); }
    uint16_t ValueOffset() const { return reader().le16(ntfs::kAttrValueOffset); }
    int64_t StartVcn() const { return static_cast<int64_t>(reader().le64(ntfs::kAttrStartVcn)); }
    int64_t LastVcn() const { return static_cast<int64_t>(reader().le64(ntfs::kAttrLastVcn)); }
    uint16_t MappingPairsOffset() const { return reader().le16(ntfs::kAttrMappingPairsOffset); }
    uint64_t AllocatedSize() const { return reader().le64(ntfs::kAttrAllocatedSize); }
    uint64_t DataSize() const { return reader().le64(ntfs::kAttrDataSize); }
    uint64_t InitializedSize() const { return reader().le64(ntfs::kAttrInitializedSize); }

    // The mapping pairs of a non-resident attribute; null when their offset lies outside the attribute.
    const uint8_t* MappingPairs(int& pairsLength) const;
    // The value of a resident attribute; null when it does not fit inside the attribute.
    const uint8_t* ResidentValue(uint32_t& valueLength) const;

    // $FILE_NAME fields (the value taken at 24); the name is empty unless it fits the attribute.
    int64_t FileNameParent() const;
    std::u16string FileName() const;
    uint8_t FileNameSpace() const { return reader().u8(ntfs::kFnNameSpace); }
    // $STANDARD_INFORMATION attributes; 0 when the attribute is too short to hold them.
    uint32_t StandardAttributes() const;
};

bool CheckAttribute(const uint8_t* attribute, size_t remaining);
bool CheckFileNameAttribute(const uint8_t* attribute, size_t remaining);
// None of " * / : < > ? \ | in the first nameLength units (up to a 0 unit).
bool CheckFileNameChars(const uint8_t* name, size_t units);
bool CheckAllAttributes(const uint8_t* record, size_t length);
// The header check, then the attributes with the fix-up applied when it matches (undone before returning).
bool IsValidFileRecord(uint8_t* record, size_t length);

// The n-th attribute of the type (from 0); empty when there is none.
AttributeRef FindAttribute(const uint8_t* record, size_t length, uint32_t type, int n);
int CountAttributes(const uint8_t* record, size_t length, uint32_t type);

bool IsExtensionRecord(const uint8_t* record, size_t length);
bool HasRecordNumberField(const uint8_t* record, size_t length);
uint32_t GetRecordNumberField(const uint8_t* record, size_t length);
int64_t GetLogSequenceNumber(const uint8_t* record, size_t length);
bool IsInUseOrDirectory(const uint8_t* record, size_t length);
bool HasIndexAllocation(const uint8_t* record, size_t length);

void GetDataExtentRuns(const AttributeRef& attribute, int64_t& dataSize, int64_t& startingVcn, NTFSRunList& runs);
bool CollectDataRuns(const uint8_t* record, size_t length, NTFSRunList& runs, bool checkLengths, int64_t* dataSize);

uint8_t RoundUpToPowerOfTwo(int64_t n);
uint8_t EstimateSectorsPerCluster(int64_t bytes, int64_t clusters);
bool EstimateSectorsPerClusterFromData(const uint8_t* record, size_t length, uint8_t& estimate);
uint8_t EstimateSectorsPerClusterFromAttribute(const AttributeRef& attribute);
bool DecodeAttributeRuns(const AttributeRef& attribute, NTFSRunList& runs);
