// Compound documents (Word, Excel, PowerPoint, Visio and others): sized from their sector tables and typed by the
// names of their first directory entries.
#pragma once

#include <span>

#include "raw/IRawFileAnalyser.h"

class FileOLEAnalyser : public IRawFileAnalyser {
public:
    using IRawFileAnalyser::IRawFileAnalyser;
    bool DetermineLength(CRawFileInfo& hit, IStorageDevice* device) override;
    bool Identify(SectorBytes sector, CRawFileInfo& hit) override;
    // The signature test of a deleted file's first sector, for the types it answers for.
    static constexpr RawFileType kHeaderTypes[] = {kRawTypeAdp, kRawTypeDoc, kRawTypeMax, kRawTypeMpp, kRawTypeOle, kRawTypePpt, kRawTypePub, kRawTypeQpw, kRawTypeShw, kRawTypeVsd, kRawTypeWpd, kRawTypeWpg, kRawTypeXls};
    static bool HeaderMatches(SectorBytes sector, uint32_t type, uint64_t fileSize);
};

// How the type rules combine over one directory sector: 512-byte files let a later rule override an earlier one,
// 4096-byte files take the first rule that matches.
enum class CompoundRuleOrder { LastMatch, FirstMatch };
// The type the rules give the first four entries of a directory sector (512 bytes); 0 when no rule matches.
uint32_t CompoundDocumentType(std::span<const uint8_t, 512> directorySector, CompoundRuleOrder order);
