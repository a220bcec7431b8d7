// One request of the search dialog, handed over by value.
#pragma once

#include <cstdint>

#include "engine/model/FileTime.h"

class CFileNode;

// Criteria flags: a criterion takes part only when its bit is set. The name always does.
inline constexpr uint32_t kSearchByType = 1;
inline constexpr uint32_t kSearchByDate = 2;
inline constexpr uint32_t kSearchBySize = 4;
inline constexpr uint32_t kSearchByOther = 8;

// Kinds of the date range: which time is tested.
inline constexpr uint32_t kDateModified = 1;
inline constexpr uint32_t kDateCreated = 2;
inline constexpr uint32_t kDateAccessed = 4;

// Kinds of the size limit; both bounds are inclusive.
inline constexpr uint32_t kSizeAtMost = 1;
inline constexpr uint32_t kSizeAtLeast = 2;

struct SearchDateRange {
    uint32_t kind = 0;
    FILETIME from = 0;
    FILETIME to = 0;
};

struct SearchSizeLimit {
    uint32_t kind = 0;
    uint64_t limit = 0;  // bytes
};

struct SearchFileParam {
    char name[260] = {};  // "*" when the box was empty
    uint32_t autoSelect = 0;
    CFileNode* location = nullptr;
    uint32_t flags = 0;
    char masks[520] = {};  // ".jpe;.jpeg;.jpg" or "*"
    char title[80] = {};
    SearchDateRange date;
    SearchSizeLimit size;
    uint32_t matchCase = 0;
    uint32_t includeEncrypted = 1;
};
