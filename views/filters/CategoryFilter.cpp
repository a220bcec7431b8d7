// Category test by the built-in type of a name's extension.
#include "views/filters/CategoryFilter.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>

#include "engine/model/IFileProperties.h"
#include "engine/model/RawFileType.h"

namespace {

using Types = std::initializer_list<RawFileType>;

// These lists hold what the "other" flags stand for: the types of a category besides its two kinds
// with flags of their own. A type that is in no list and is no such kind is refused even when all
// three category flags are set.
constexpr Types kAudioOther = {kRawTypeAif, kRawTypeApe, kRawTypeAu};
constexpr Types kPhotoOther = {kRawTypeBmp, kRawTypeCdr, kRawTypeCr2, kRawTypeCur, kRawTypeGif,
                               kRawTypeIco, kRawTypeNef, kRawTypePsd, kRawTypeTif};
constexpr Types kVideoOther = {kRawType3gp, kRawTypeAvi, kRawTypeFlv, kRawTypeMkv,
                               kRawTypeRm,  kRawTypeRmvb, kRawTypeWmv};

bool In(Types types, RawFileType t) { return std::find(types.begin(), types.end(), t) != types.end(); }

// One category: its all flag admits the kinds and the rest, otherwise each kind flag its own.
bool Admits(uint32_t all, uint32_t kindA, RawFileType a, uint32_t kindB, RawFileType b, uint32_t other, Types rest,
            RawFileType t) {
    // The all flag overrides the rest: with it set, the kind flags are not looked at. With all 0
    // and only kindA set, type a alone passes.
    if (all != 0) return t == a || t == b || In(rest, t);
    return (kindA != 0 && t == a) || (kindB != 0 && t == b) || (other != 0 && In(rest, t));
}

}  // namespace

bool MatchesFileCategory(const IFileProperties* properties, const CategoryFilter& f) {
    if (properties == nullptr) return false;
    const char* name = properties->GetName();
    if (name == nullptr) return false;
    const size_t length = strlen(name);
    if (length < 3) return false;
    // The table is loaded before the lookup by name that follows.
    LoadFileTypeTable();
    const RawFileType t = RawFileTypeFromName(length, name);
    // 0 means the name gave no known type, so no category can claim it.
    if (t == 0) return false;
    return Admits(f.audioAll, f.audioMp3, kRawTypeMp3, f.audioWav, kRawTypeWav, f.audioOther, kAudioOther, t) ||
           Admits(f.photoAll, f.photoJpg, kRawTypeJpg, f.photoPng, kRawTypePng, f.photoOther, kPhotoOther, t) ||
           Admits(f.videoAll, f.videoMp4, kRawTypeMp4, f.videoMov, kRawTypeMov, f.videoOther, kVideoOther, t);
}

// With allFiles set the properties are not touched, so even a null pointer passes.
bool PassesCategoryFilter(const IFileProperties* properties, const CategoryFilter& flags) {
    return flags.allFiles != 0 || MatchesFileCategory(properties, flags);
}
