// The shared walk over top-level atoms: a foreign atom or an unreadable position ends it with what it has summed.
#include "IsoMediaAtoms.h"

#include "SectorWindowReader.h"
#include "engine/model/FileSignatures.h"
#include "platform/CheckedMath.h"

// Measures a file by hopping from atom to atom: each size is added to p, where the next header is
// read, so sizes 32, 8 and 1000 move p to 32, 40 and 1040. The first atom must be valid, while a
// later failure just ends the walk. MeasureIsoAtoms runs this from the hit's start sector and
// stores the sum.
velta::Result<uint64_t> SumIsoAtoms(SectorWindowReader& reader, const IsoAtomRules& rules) {
    std::optional<velta::ByteReader> atom = reader.GetAt(0);
    if (!atom) return velta::ParseError::ReadFailure;
    uint64_t p = 0;
    if (!rules.atomSize(*atom, p)) return velta::ParseError::BadSignature;
    for (uint64_t n = 0; n < rules.maxFurtherAtoms && p <= rules.walkLimit; ++n) {
        atom = reader.GetAt(p);
        if (!atom) break;
        uint64_t size = 0;
        if (BytesMatchAnyIgnoringAsciiCase(atom->span(), kIsoAtomTypeOffset, rules.topLevelTypes)) {
            if (!rules.atomSize(*atom, size)) break;
        } else if (rules.otherAtomSize == nullptr || !rules.otherAtomSize(*atom, size)) {
            break;
        }
        // A sum past 64 bits ends the walk with p before this atom.
        const auto next = velta::CheckedAdd(p, size);
        if (!next) break;
        p = *next;
    }
    if (p < 1 || p > kIsoLargestFile) return velta::ParseError::Corrupt;
    return p;
}

bool MeasureIsoAtoms(CRawFileInfo& hit, IStorageDevice* device, const IsoAtomRules& rules) {
    SectorWindowReader reader(device, hit.startSector);
    const velta::Result<uint64_t> length = SumIsoAtoms(reader, rules);
    if (!length) return false;
    hit.size = length.value();
    return true;
}
