// Offsets, sizes and signatures of the NTFS structures the engine reads.
#pragma once

#include <cstddef>
#include <cstdint>

namespace ntfs {

constexpr size_t kSectorBytes = 512;

// FILE record header.
constexpr uint32_t kFileSignature = 0x454C4946;  // "FILE"
constexpr size_t kRecUsaOffset = 4;
constexpr size_t kRecUsaCount = 6;
constexpr size_t kRecLsn = 8;
constexpr size_t kRecFirstAttribute = 20;
constexpr size_t kRecFlags = 22;
constexpr size_t kRecBaseReference = 32;
constexpr size_t kRecNumberMarker = 42;
constexpr size_t kRecNumber = 44;
constexpr uint16_t kRecFlagInUse = 0x0001;
constexpr uint16_t kRecFlagDirectory = 0x0002;
// The attribute walk never looks past this byte, whatever the record size.
constexpr size_t kAttributeWalkLimit = 1016;
constexpr size_t kStandardRecordBytes = 1024;

// Attribute header.
constexpr size_t kAttrType = 0;
constexpr size_t kAttrLength = 4;
constexpr size_t kAttrNonResident = 8;
constexpr size_t kAttrNameLength = 9;
constexpr size_t kAttrNameOffset = 10;
constexpr size_t kAttrFlags = 12;
constexpr size_t kAttrValueLength = 16;
constexpr size_t kAttrValueOffset = 20;
constexpr size_t kAttrResidentHeaderBytes = 24;
constexpr size_t kAttrStartVcn = 16;
constexpr size_t kAttrLastVcn = 24;
constexpr size_t kAttrMappingPairsOffset = 32;
constexpr size_t kAttrAllocatedSize = 40;
constexpr size_t kAttrDataSize = 48;
constexpr size_t kAttrInitializedSize = 56;
constexpr size_t kAttrNonResidentHeaderBytes = 64;
constexpr uint16_t kAttrFlagCompressed = 0x0001;
constexpr uint16_t kAttrFlagEncrypted = 0x4000;

constexpr uint32_t kAttrStandardInformation = 0x10;
constexpr uint32_t kAttrAttributeList = 0x20;
constexpr uint32_t kAttrFileName = 0x30;
constexpr uint32_t kAttrVolumeName = 0x60;
constexpr uint32_t kAttrData = 0x80;
constexpr uint32_t kAttrIndexRoot = 0x90;
constexpr uint32_t kAttrIndexAllocation = 0xA0;
constexpr uint32_t kAttrLoggedUtilityStream = 0x100;
constexpr uint32_t kAttrEnd = 0xFFFFFFFF;

// $STANDARD_INFORMATION, read as if its value began at 24.
constexpr size_t kSiCreationTime = 24;
constexpr size_t kSiModificationTime = 32;
constexpr size_t kSiAccessTime = 48;
constexpr size_t kSiFileAttributes = 56;
constexpr size_t kSiMinBytes = 60;
constexpr uint32_t kFileAttrReadOnly = 0x01;
constexpr uint32_t kFileAttrHidden = 0x02;
constexpr uint32_t kFileAttrSystem = 0x04;
constexpr uint32_t kFileAttrDirectory = 0x10;
constexpr uint32_t kFileAttrArchive = 0x20;

// $FILE_NAME, read as if its value began at 24.
constexpr size_t kFnParentLow = 24;
constexpr size_t kFnParentHigh = 28;
constexpr size_t kFnCreationTime = 32;
constexpr size_t kFnModificationTime = 40;
constexpr size_t kFnAccessTime = 56;
constexpr size_t kFnAllocatedSize = 64;
constexpr size_t kFnRealSize = 72;
constexpr size_t kFnFlags = 80;
constexpr size_t kFnNameLength = 88;
constexpr size_t kFnNameSpace = 89;
constexpr size_t kFnName = 90;
constexpr uint32_t kFnFlagDirectory = 0x10000000;
constexpr uint8_t kNameSpaceWin32 = 1;

// $ATTRIBUTE_LIST entries.
constexpr size_t kAlType = 0;
constexpr size_t kAlEntryLength = 4;
constexpr size_t kAlReferenceLow = 16;
constexpr size_t kAlReferenceHigh = 20;
constexpr size_t kAlMinEntryBytes = 24;
// Attribute lists are far smaller than this on any real volume.
constexpr uint64_t kAttributeListMaxBytes = 256 * 1024;

// Index entries ($INDEX_ROOT and INDX buffers); a key is a $FILE_NAME value.
constexpr size_t kIeLength = 8;
constexpr size_t kIeFlags = 12;
constexpr size_t kIeParentLow = 16;
constexpr size_t kIeParentHigh = 20;
constexpr size_t kIeParentSequence = 22;
constexpr size_t kIeAllocatedSize = 56;
constexpr size_t kIeRealSize = 64;
constexpr size_t kIeNameLength = 80;
constexpr size_t kIeMinBytes = 82;
constexpr uint16_t kIeFlagSubNode = 1;
constexpr uint16_t kIeFlagLast = 2;
constexpr size_t kIrEntriesOffset = 16;
constexpr size_t kIrIndexLength = 20;

// INDX buffer header.
constexpr uint32_t kIndxSignature = 0x58444E49;  // "INDX"
constexpr size_t kIxEntriesOffset = 24;
constexpr size_t kIxIndexLength = 28;
constexpr size_t kIxAllocatedLength = 32;
constexpr size_t kIxNodeHeader = 24;

// RCRD log page.
constexpr uint32_t kRcrdSignature = 0x44524352;  // "RCRD"
constexpr uint16_t kRcrdUsaOffset = 40;
constexpr uint16_t kRcrdUsaCount = 9;

// A record number is the low 48 bits of a file reference.
inline int64_t RecordNumberOf(uint32_t low, uint16_t high) {
    return static_cast<int64_t>((static_cast<uint64_t>(high) << 32) | low);
}

}  // namespace ntfs
