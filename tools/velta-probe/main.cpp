// velta-probe: the shell entry to the engine for tests and benchmarks. Output is line-oriented and stable.
#include <cstdio>
#include <cstring>

#include "ProbeCommands.h"
#include "platform/GcHeap.h"

namespace {

// Finds the command named by the first argument in one table, runs it and returns its result as
// the exit code. The same table supplies the usage lines, so help and lookup stay in step. Exit
// code 2 stands for wrong usage, and a success becomes 1 when a damaged or unfinished image was
// opened on the way.
struct ProbeCommand {
    const char* name;
    const char* usage;
    int (*run)(int argc, char** argv);
};

// Names are matched exactly, case included. A new command needs a row here and no change to main
// or the usage text, which lists the rows in this order.
const ProbeCommand kCommands[] = {
    {"disks", "disks", CmdDisks},
    {"devices", "devices", CmdDevices},
    {"read", "read SOURCE FIRST COUNT", CmdRead},
    {"rdf-dump", "rdf-dump FILE", CmdRdfDump},
    {"tree", "tree SOURCE[@SECTOR] [--deleted] [--candidate N]", CmdTree},
    {"image-create", "image-create SOURCE OUT.edi [--method stored|zlib|bzip2|lzma] [--level N] [--slice-sectors N] [--first S --count N] [--threads N]", CmdImageCreate},
    {"image-read", "image-read IN.edi", CmdImageRead},
    {"recover", "recover SOURCE OUTDIR [--deleted] [--path GLOB]... [--candidate N]", CmdRecover},
    {"deepscan", "deepscan SOURCE [--raw-only] [--types LIST] [--save FILE.rdf] [--threads N]", CmdDeepScan},
    {"load", "load FILE.rdf SOURCE [--candidate N] [--deleted]", CmdLoad},
    {"carve", "carve SOURCE OUTDIR [--types LIST]", CmdCarve},
    {"lost-partitions", "lost-partitions SOURCE", CmdLostPartitions},
};

int Usage() {
    std::fprintf(stderr, "usage:\n");
    for (const ProbeCommand& c : kCommands) std::fprintf(stderr, "  velta-probe %s\n", c.usage);
    std::fprintf(stderr, "SOURCE is an image file, a block device or disk:N\n");
    return 2;
}

}  // namespace

// Returns 2 so that a command can end with this call as its result. A name not in the table gets
// the full list.
int ProbeCommandUsage(const char* command) {
    for (const ProbeCommand& c : kCommands) {
        if (std::strcmp(c.name, command) == 0) {
            std::fprintf(stderr, "usage: velta-probe %s\n", c.usage);
            return 2;
        }
    }
    return Usage();
}

int main(int argc, char** argv) {
    velta::StartGarbageCollector();
    if (argc < 2) return Usage();
    for (const ProbeCommand& c : kCommands) {
        if (std::strcmp(argv[1], c.name) != 0) continue;
        // The command sees only its own arguments: "velta-probe read a.img 0 8" arrives as argc 3
        // with argv[0] "a.img".
        const int rc = c.run(argc - 2, argv + 2);
        // An image that was not finished is told, and fails a job that otherwise went well.
        return rc == 0 && ProbeOpenedUnfinishedImage() ? 1 : rc;
    }
    return Usage();
}
