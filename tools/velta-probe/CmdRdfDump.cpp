// velta-probe rdf-dump FILE: the header of a scan-state file and one line a section; exit 1 when a block is damaged,
// bytes follow the last section, or the file lacks a section its kind needs or one that does not load.
#include <cstdio>
#include <string>

#include "ProbeCommands.h"
#include "engine/scanstate/RdfLayout.h"
#include "engine/scanstate/searchers/StateSectionLoads.h"

int CmdRdfDump(int argc, char** argv) {
    if (argc != 1) return ProbeCommandUsage("rdf-dump");
    RdfFileSummary summary;
    std::string error;
    if (!ScanRdfLayout(argv[0], summary, error)) {
        std::fprintf(stderr, "velta-probe: %s: damaged scan-state file: %s\n", argv[0], error.c_str());
        return 1;
    }
    // Control bytes would break the one-line-per-field output.
    std::string description(summary.header.description, summary.header.descriptionLength);
    for (char& c : description) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
    }
    std::printf("kind %u\n", summary.header.stateKind);
    std::printf("description %s\n", description.c_str());
    for (const RdfSectionSummary& s : summary.sections) {
        std::printf("section %s bytes %u raw %u compressed %u\n", FormatRdfGuid(s.id).c_str(), s.payloadBytes, s.rawBlocks, s.compressedBlocks);
    }
    if (!HasRdfSectionsForKind(summary, error) || !StateSectionsLoad(argv[0], summary.header.stateKind, error)) {
        std::fflush(stdout);
        std::fprintf(stderr, "velta-probe: %s: damaged scan-state file: %s\n", argv[0], error.c_str());
        return 1;
    }
    return 0;
}
