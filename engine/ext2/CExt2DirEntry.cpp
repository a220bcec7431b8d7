// The directory-entry length rule.
#include "CExt2DirEntry.h"

bool IsValidDirEntryLength(uint32_t recordLength, uint32_t nameLength) {
    return recordLength % 4 == 0 && recordLength >= ((nameLength + 11) & ~3u);
}
