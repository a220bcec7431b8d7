// The NTFS boot sector: its checks and the fields the engine reads.
#pragma once

#include <cstdint>

#include "platform/ByteReader.h"

class CNTFSDBR {
public:
    CNTFSDBR();

    static bool HasNTFSSignature(const uint8_t* sector);
    static bool IsValidSector(const uint8_t* sector);
    // Copies the sector when it is a valid boot sector; otherwise leaves the object as it was.
    bool Assign(const uint8_t* sector);

    uint8_t GetSectorsPerCluster() const;
    uint64_t GetTotalSectors() const;
    int64_t GetMftLcn() const;
    int64_t GetMftMirrLcn() const;
    // Bytes per FILE record from the signed size byte; 0 when the byte describes no size a shift can give.
    uint32_t GetFileRecordSize() const;
    uint64_t GetSerialNumber() const;
    // Records outside 512..4096 bytes (powers of two) would leave the MFT walk without a step.
    bool HasUsableFileRecordSize() const;

    const uint8_t* Bytes() const { return m_sector; }

private:
    velta::ByteReader Reader() const { return velta::ByteReader(m_sector, sizeof m_sector); }

    uint8_t m_sector[512];
};
