// The built-in RAW file types as the settings dialog offers them: six categories of named types, the companion
// types a selection brings along, and the maximal-size text as the dialog reads it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

struct RawTypeRow {
    const char* name;
    uint32_t id;
};

struct RawTypeCategory {
    const char* name;
    const char* iconFile;  // the file name whose type icon the category shows
    std::span<const RawTypeRow> rows;
};

// Graphics, Documents, Archives, Multimedia, Email, Databases and Financials, in that order.
std::span<const RawTypeCategory> RawTypeCategories();

// The ticked ids in tree order, then one compound-file id (55) for each ticked id whose files are compound
// documents and one PDF id (57) for the Illustrator id (5), in the order of the ids that bring them.
std::vector<uint32_t> WithCompanionTypes(const std::vector<uint32_t>& ticked);

// The size text read as a signed 32-bit number the way atol reads it (leading blanks and sign, digits up to the
// first other character, clamped on overflow); a negative value gives 0.
int64_t ParseMaxRawSize(const std::string& text);
