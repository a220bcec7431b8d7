// The caption's tail names the file system the image was made from.
#include "wizard/rules/ImageCaption.h"

#include "engine/model/FileSystemType.h"

namespace {

struct TailRow {
    std::string_view pair;
    uint32_t type;
};

constexpr TailRow kTails[] = {{"16", kFsFat16}, {"12", kFsFat12}, {"32", kFsFat32}, {"FS", kFsNtfs}};

}  // namespace

uint32_t GuessFileSystemFromCaption(std::string_view caption, uint32_t current) {
    if (caption.ends_with("EXFAT)")) return kFsExFat;
    if (caption.size() < 3) return current;
    const std::string_view pair = caption.substr(caption.size() - 3, 2);
    for (const TailRow& row : kTails) {
        if (pair == row.pair) return row.type;
    }
    return current;
}
