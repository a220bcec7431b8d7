// An NTFS candidate partition of a deep scan: the base record plus what the NTFS evidence told about it.
#include "CSearchedNTFSPartitionInfo.h"

#include "engine/scanstate/IRSData.h"
#include "platform/ByteReader.h"

// Saves and restores the NTFS part of a scan candidate as a fixed little-endian block placed
// behind the base record. Save and Load move that block through the stream, while EncodeOwn and
// DecodeOwn only translate between the fields and a caller's buffer. No field is labelled in the
// block, so both directions must keep the same offsets and order.
CSearchedNTFSPartitionInfo::CSearchedNTFSPartitionInfo() = default;

void CSearchedNTFSPartitionInfo::EncodeOwn(uint8_t out[kOwnSavedBytes]) const {
    velta::ByteWriter w(out, kOwnSavedBytes);
    w.le64(0, serialNumber);
    w.le32(8, sectorsPerFileRecord);
    w.le32(12, evidenceFlags);
    w.le32(16, useMftFile);
    w.le32(20, mftFilesOnly);
    // Entry i goes to offset 24 + 8 * i: clusterCount at 24, bitmapVolumeSectors at 88, ending at
    // 96 where the reserved bytes start. DecodeOwn must list the fields in this order.
    const int64_t tail[] = {clusterCount,   logFilePagesFound,   attrDefSectorsFound, upCaseSectorsFound,
                            mftStartSector, logFileRecordSector, attrDefRecordSector, upCaseRecordSector,
                            bitmapVolumeSectors};
    for (size_t i = 0; i < 9; ++i) w.le64(24 + 8 * i, static_cast<uint64_t>(tail[i]));
    w.le64(kOwnFieldBytes, 0);  // reserved
}

void CSearchedNTFSPartitionInfo::DecodeOwn(const uint8_t in[kOwnSavedBytes]) {
    velta::ByteReader r(in, kOwnSavedBytes);
    serialNumber = r.le64(0);
    sectorsPerFileRecord = r.le32(8);
    evidenceFlags = r.le32(12);
    useMftFile = r.le32(16);
    mftFilesOnly = r.le32(20);
    int64_t* tail[] = {&clusterCount,   &logFilePagesFound,   &attrDefSectorsFound, &upCaseSectorsFound,
                       &mftStartSector, &logFileRecordSector, &attrDefRecordSector, &upCaseRecordSector,
                       &bitmapVolumeSectors};
    for (size_t i = 0; i < 9; ++i) *tail[i] = static_cast<int64_t>(r.le64(24 + 8 * i));
}

void CSearchedNTFSPartitionInfo::Save(IRSData* stream) const {
    SaveFields(stream);
    uint8_t own[kOwnSavedBytes];
    EncodeOwn(own);
    stream->Write(own, kOwnSavedBytes);
}

void CSearchedNTFSPartitionInfo::Load(IRSData* stream) {
    LoadFields(stream);
    uint8_t own[kOwnSavedBytes];
    stream->Read(own, kOwnSavedBytes);
    DecodeOwn(own);
}
