// Reference contents of $AttrDef and $UpCase as a fresh NTFS volume holds them, compared sector by sector.
#pragma once

#include <cstddef>
#include <cstdint>

inline constexpr size_t kAttrDefReferenceBytes = 2560;
inline constexpr size_t kAttrDefReferenceSectors = kAttrDefReferenceBytes / 512;
inline constexpr size_t kUpCaseReferenceBytes = 131072;
inline constexpr size_t kUpCaseReferenceSectors = kUpCaseReferenceBytes / 512;

const uint8_t* AttrDefReference();
const uint8_t* UpCaseReference();
// The number of the reference sector the 512 bytes equal; -1 for none.
int MatchAttrDefSector(const uint8_t* sector);
int MatchUpCaseSector(const uint8_t* sector);
