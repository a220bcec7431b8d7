// Walks the sections and blocks of a ".rdf" file, decoding every block, to describe it or to reject it as damaged.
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

// Reads the whole file read-only: false with the reason in error when it cannot be read or its header, a section
// or a block is damaged (every block decoded as a load decodes it), so a file that passes loads to its end. With
// anyKind the stored state kind is not checked, for a file about to be marked with another.
bool ScanRdfLayout(const std::string& path, RdfFileSummary& out, std::string& error, bool anyKind = false);

// The engine's sections a state of this kind (the page it was saved from) cannot be loaded without: the searchers,
// hits and candidates of a deep scan (1, 4), the file tree (2), the partition list of a disk (3, 4).
std::vector<RdfGuid> RdfSectionsForKind(uint32_t kind);
bool HasRdfSection(const RdfFileSummary& summary, const RdfGuid& id);
// False with the missing section named in error when the file lacks one its kind needs.
bool HasRdfSectionsForKind(const RdfFileSummary& summary, std::string& error);

// {XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}
std::string FormatRdfGuid(const RdfGuid& id);
