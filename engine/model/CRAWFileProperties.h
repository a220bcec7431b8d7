// Properties of a carved file or a folder of the "Raw Files" tree: a name, a size and one run of sectors.
#pragma once

#include <memory>

#include "CFilePropertiesBase.h"

inline constexpr size_t kRAWMaxNameLength = 254;  // the size byte also counts the terminator

// Carved files have no times: theirs stay 0.
class CRAWFileProperties : public CFilePropertiesBase {
public:
    // Counts the terminator.
    uint32_t GetNameLength() const override { return m_nameSize; }
    uint32_t GetValidFieldMask() const override { return 0x1C7; }
    bool Save(IRSData* stream) override;
    uint32_t GetFileSystemKind() const override { return kFileSystemKindRAW; }
    bool Load(IRSData* stream) override;

    // Names past 254 bytes are cut, so the size byte, the bytes and the terminator agree.
    void SetName(const char* text);
    void SetRuns(std::unique_ptr<CompactRunList> runs) { m_runs = std::move(runs); }

private:
    uint8_t m_nameSize = 0;
};

CRAWFileProperties* CreateRAWFileProperties();
