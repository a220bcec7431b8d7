// Sample files for the carving tests, built once per build folder by the fixture scripts, and the pieces the
// analyser tests share: measuring one analyser on a file's bytes, laying samples on an image, reading what the
// probe carved.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "raw/IRawFileAnalyser.h"
#include "support/MemoryDevice.h"

namespace velta::test {

// The folder of samples from make-carving-samples.sh (with the large ones when large), rebuilt when the script
// changes; empty, with the test failed, when a tool is missing or the script fails.
std::string CarvingSamplesDir(bool large = false);

// The bytes of one sample; empty, with the test failed, when it was not built.
std::string CarvingSample(const std::string& name, bool large = false);

// A family's fixture script (tests/fixtures/make-carving-<family>-samples.sh), its cache name and the tools it runs.
struct SampleFamily {
    const char* script;
    const char* cacheName;
    std::initializer_list<const char*> tools;
};

// The pictures family, which the JPEG and the other picture tests share.
inline const SampleFamily kPictureSamples{"make-carving-pictures-samples.sh", "carving-pictures-samples",
                                          {"convert", "python3", "cjpeg", "jpegtran"}};

// The family's samples folder; empty, with the test failed, when a tool is missing or the script fails.
std::string FamilySamplesDir(const SampleFamily& family);
// The bytes of one of the family's samples; empty, with the test failed, when it was not built.
std::string FamilySample(const SampleFamily& family, const std::string& name);
// The first sector of every sample of the family (zero-padded), by file name; empty, with the test failed, when
// the family was not built.
std::vector<std::pair<std::string, std::string>> FamilyFirstSectors(const SampleFamily& family);

// The registry's one analyser of a type; null, with the test failed, when the type has none or more than one.
std::unique_ptr<IRawFileAnalyser> OnlyAnalyserForType(uint32_t type);

struct Measured {
    bool identified = false;
    uint32_t identifiedType = 0;  // the hit's code as Identify left it
    uint32_t typeCode = 0;        // the hit's code once measured (a walk may name the format more closely)
    uint64_t statedSize = 0;      // the size Identify stated (0: none)
    uint64_t size = 0;            // from Identify, or else from the length walk; 0 when not identified
    uint64_t readCalls = 0;       // the device's read calls and sectors read by the length walk
    uint64_t sectorsRead = 0;
};

// Identify on the first sector of bytes (padded to 512); when it matched and stated no size, the length walk over
// device, as the scan and the tree call them.
Measured MeasureFirstHit(IRawFileAnalyser& analyser, MemoryDevice& device, const std::string& bytes);
// The same over a device holding just the bytes.
Measured MeasureFirstHit(IRawFileAnalyser& analyser, const std::string& bytes);

// How the bytes a length walk may read come to an end: the device's own end, unreadable sectors right after them
// inside the device, the same sectors readable and holding zeros (what a walk sees of unreadable ones), or the end
// of the scan's ring of recent blocks.
enum class ReadEnd { Device, Damage, Zeros, Ring };
// MeasureFirstHit over bytes (padded to whole sectors) that end so.
Measured MeasureFirstHit(IRawFileAnalyser& analyser, const std::string& bytes, ReadEnd end);

// The SOFn marker of a JPEG's frame, read along its segments up to the first scan; 0 when there is none.
uint8_t JpegFrameMarker(const std::string& jpeg);

// One sample as make-carving-image.py laid it: manifest fields name, offset, size, sha256, kind.
struct LaidSample {
    std::string name;
    uint64_t offset = 0;
    uint64_t size = 0;
    std::string sha;
    bool contiguous = false;
};

// Lays the samples of a folder on dir/image.img between random gaps, with dir/manifest.tsv; options go to the
// script (--copies, --seed, --fragment). The shell's exit status.
int LayCarvingImage(const std::string& samples, const std::string& dir, const std::string& options);
// The manifest's rows (a row not of five fields fails the test).
std::vector<LaidSample> ReadLaidSamples(const std::string& manifest);

// One "file" line of `velta-probe carve`: path, size, start sector.
struct CarvedFile {
    std::string path;
    uint64_t size = 0;
    uint64_t startSector = 0;
};
std::vector<CarvedFile> ParseCarvedFiles(const std::string& carveOutput);

// sha256 of every file under dir, by its path (dir + "/" + relative path).
std::map<std::string, std::string> Sha256ByPath(const std::string& dir);

}  // namespace velta::test
