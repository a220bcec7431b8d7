// Walks the sections and blocks of a ".rdf" file without decoding them, to describe or reject its layout.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "IRSData.h"

struct RdfSectionSummary {
    RdfGuid id;
    uint64_t offset;  // of the section header
    uint32_t payloadBytes;
    uint32_t rawBlocks;
    uint32_t compressedBlocks;
};

struct RdfFileSummary {
    RdfFileHeader header;
    std::vector<RdfSectionSummary> sections;
};

// False with the reason in error when the file cannot be read or its header, a section or a block is damaged.
bool ScanRdfLayout(const std::string& path, RdfFileSummary& out, std::string& error);

// {XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}
std::string FormatRdfGuid(const RdfGuid& id);
