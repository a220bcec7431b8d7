// The carving samples, built once per build folder by the fixture scripts and cached like every fixture, and the
// measuring and image helpers the analyser tests share.
#include "CarvingFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>

#include "raw/RawAnalyserRegistry.h"
#include "raw/SectorWindowReader.h"
#include "storage/device/CBufferStorageDevice.h"
#include "support/FixtureCache.h"
#include "support/TestSupport.h"

namespace velta::test {

namespace {

// Both the carving samples and the family samples come through here: the tools are checked first,
// then the cache runs the script or hands back its folder. Failures are recorded with ADD_FAILURE
// because a function that returns a value cannot use the ASSERT macros, so the test runs on and
// callers must check for an empty result.
std::string SamplesDir(const char* script, const std::string& args, const std::string& cacheName,
                       std::initializer_list<const char*> tools) {
    const ::testing::AssertionResult installed = ToolsInstalled(tools);
    if (!installed) {
        ADD_FAILURE() << installed.message();
        return {};
    }
    std::string why;
    const std::string dir = CachedFixture(script, args, cacheName, why);
    if (dir.empty()) ADD_FAILURE() << why;
    return dir;
}

std::string SampleIn(const std::string& dir, const char* script, const std::string& name) {
    // SamplesDir has already recorded why the folder is empty; returning quietly avoids a second
    // failure for the same cause.
    if (dir.empty()) return {};
    if (!std::filesystem::exists(dir + "/" + name)) {
        ADD_FAILURE() << script << " made no " << name;
        return {};
    }
    return ReadFileBytes(dir + "/" + name);
}

}  // namespace

std::string CarvingSamplesDir(bool large) {
    // The two sets have separate cache names, so a test that asks for the small set is never
    // handed the large one.
    return SamplesDir("make-carving-samples.sh", large ? "--large" : "", large ? "carving-samples-large" : "carving-samples",
                      {"convert", "ffmpeg"});
}

std::string CarvingSample(const std::string& name, bool large) {
    return SampleIn(CarvingSamplesDir(large), "make-carving-samples.sh", name);
}

std::string FamilySamplesDir(const SampleFamily& family) {
    return SamplesDir(family.script, "", family.cacheName, family.tools);
}

std::string FamilySample(const SampleFamily& family, const std::string& name) {
    return SampleIn(FamilySamplesDir(family), family.script, name);
}

std::vector<std::pair<std::string, std::string>> FamilyFirstSectors(const SampleFamily& family) {
    std::vector<std::pair<std::string, std::string>> sectors;
    const std::string dir = FamilySamplesDir(family);
    if (dir.empty()) return sectors;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        if (!entry.is_regular_file()) continue;
        // Brings every entry to exactly 512 bytes: a longer file is cut, and one of 23 bytes gets
        // 489 zeros.
        std::string sector = ReadFileBytes(entry.path().string()).substr(0, 512);
        sector.resize(512, '\0');
        sectors.emplace_back(entry.path().filename().string(), std::move(sector));
    }
    // Directory iteration has no fixed order; sorting by name gives the same sequence on every
    // run.
    std::sort(sectors.begin(), sectors.end());
    return sectors;
}

std::unique_ptr<IRawFileAnalyser> OnlyAnalyserForType(uint32_t type) {
    RawAnalyserList list;
    CreateRawAnalysersForType(type, list);
    EXPECT_EQ(list.size(), 1u) << type;
    // With several analysers the failure is recorded above and the first one is still returned;
    // only an empty list gives null.
    return list.empty() ? nullptr : std::move(list.front());
}

uint8_t JpegFrameMarker(const std::string& jpeg) {
    // Starts after the two-byte SOI marker. A segment is two marker bytes and a big-endian length
    // that counts itself, so one at 2 with length 16 leads to 2 + 2 + 16 = 20. The bound keeps all
    // four bytes inside the string, and even a length of 0 moves on by 2.
    for (size_t p = 2; p + 4 <= jpeg.size();
         p += 2 + (static_cast<size_t>(static_cast<uint8_t>(jpeg[p + 2])) << 8 | static_cast<uint8_t>(jpeg[p + 3]))) {
        const uint8_t m = static_cast<uint8_t>(jpeg[p + 1]);
        // C4, C8 and CC lie in the SOF range but are no frame headers: Huffman tables, a reserved
        // code and arithmetic coding conditions.
        if (m >= 0xC0 && m <= 0xCF && m != 0xC4 && m != 0xC8 && m != 0xCC) return m;
        // Entropy-coded data follows the scan header, so segment lengths can no longer be
        // followed.
        if (m == 0xDA) break;
    }
    return 0;
}

namespace {

// Identify on the first sector of bytes and, when that states no size, the length walk over device; before the
// walk, ready is called.
template <typename BeforeWalk>
Measured MeasureOver(IRawFileAnalyser& analyser, IStorageDevice& device, const std::string& bytes, BeforeWalk&& ready) {
    // Held until the return, so the length walk runs under the same lease.
    RawWindowLease lease(RawWindowLease::Mode::Wait);
    std::string first = bytes.substr(0, 512);
    first.resize(512, '\0');
    CRawFileInfo hit;
    Measured m;
    m.identified = analyser.Identify(SectorBytes(reinterpret_cast<const uint8_t*>(first.data()), 512), hit);
    m.identifiedType = hit.typeCode;
    // Saved before the walk, which writes its result into the same hit.size; callers use it to
    // tell a stated size from a measured one.
    m.statedSize = hit.size;
    if (m.identified && hit.size == 0) {
        ready();
        analyser.DetermineLength(hit, &device);
    }
    m.size = m.identified ? hit.size : 0;
    m.typeCode = hit.typeCode;
    return m;
}

}  // namespace

// Notes the device's counters at the moment the walk starts and reports the difference, so earlier
// reads on a reused device are left out.
Measured MeasureFirstHit(IRawFileAnalyser& analyser, MemoryDevice& device, const std::string& bytes) {
    uint64_t calls = 0;
    size_t logged = 0;
    Measured m = MeasureOver(analyser, device, bytes, [&] {
        calls = device.readCalls;
        logged = device.reads.size();
    });
    // Without a walk the callback never ran and both marks are still 0; the subtraction would then
    // report the device's whole history.
    if (m.identified && m.statedSize == 0) {
        m.readCalls = device.readCalls - calls;
        for (size_t i = logged; i < device.reads.size(); ++i) m.sectorsRead += device.reads[i].second;
    }
    return m;
}

Measured MeasureFirstHit(IRawFileAnalyser& analyser, const std::string& bytes) {
    MemoryDevice device(bytes);
    return MeasureFirstHit(analyser, device, bytes);
}

Measured MeasureFirstHit(IRawFileAnalyser& analyser, const std::string& bytes, ReadEnd end) {
    MemoryDevice held(bytes);
    const uint64_t sectors = held.GetTotalSectors();
    switch (end) {
    case ReadEnd::Device: return MeasureFirstHit(analyser, held, bytes);
    case ReadEnd::Damage:
    case ReadEnd::Zeros: {
        constexpr uint64_t kBadSectors = 8;
        std::vector<uint8_t> longer = held.Bytes();
        // For bytes filling 2 sectors the device becomes 10 sectors long, and sectors 2 to 9 lie
        // past the data. Damage and Zeros share this layout and differ only in whether those
        // sectors can be read.
        longer.resize((sectors + kBadSectors) * kSectorSize, 0);
        MemoryDevice device(std::move(longer));
        if (end == ReadEnd::Damage) device.AddBadSectors(sectors, kBadSectors);
        return MeasureFirstHit(analyser, device, bytes);
    }
    case ReadEnd::Ring: {
        // One-sector blocks from sector 0 on, as the scan's ring holds the disk's first blocks.
        CBufferStorageDevice ring;
        EXPECT_TRUE(ring.Setup(0, 1, sectors));
        for (uint64_t s = 0; s < sectors; ++s) ring.AppendBlock(held.Sector(s));
        // The ring has no read log to compare, so the callback does nothing and readCalls and
        // sectorsRead stay 0.
        return MeasureOver(analyser, ring, bytes, [] {});
    }
    }
    return {};
}

int LayCarvingImage(const std::string& samples, const std::string& dir, const std::string& options) {
    return RunShell("python3 " + SourcePath("tests/fixtures/make-carving-image.py") + " " + samples + " " + dir +
                    "/image.img " + dir + "/manifest.tsv" + (options.empty() ? "" : " " + options));
}

std::vector<LaidSample> ReadLaidSamples(const std::string& manifest) {
    std::vector<LaidSample> out;
    for (const std::vector<std::string>& f : ReadManifest(manifest)) {
        // A malformed row fails the test but is skipped, so the remaining rows are still returned.
        if (f.size() != 5) {
            ADD_FAILURE() << manifest << ": a row of " << f.size() << " fields";
            continue;
        }
        // Any kind other than "contiguous" counts as fragmented. A number field that does not
        // start with digits makes stoull throw.
        out.push_back({f[0], std::stoull(f[1]), std::stoull(f[2]), f[3], f[4] == "contiguous"});
    }
    return out;
}

std::vector<CarvedFile> ParseCarvedFiles(const std::string& carveOutput) {
    std::vector<CarvedFile> out;
    std::istringstream in(carveOutput);
    std::string line;
    while (std::getline(in, line)) {
        // Takes only the lines labelled "file"; the folder, count and failure lines of the same
        // output are passed over.
        if (line.rfind("file\t", 0) != 0) continue;
        std::istringstream fields(line.substr(5));
        CarvedFile c;
        // The path is read up to the tab because it can hold spaces. The two numbers that follow
        // are read with >>, which skips the tabs between them.
        std::getline(fields, c.path, '\t');
        fields >> c.size >> c.startSector;
        out.push_back(c);
    }
    return out;
}

std::map<std::string, std::string> Sha256ByPath(const std::string& dir) {
    std::map<std::string, std::string> hashes;
    // Keys match the paths carve prints only if dir is spelled as it was on the probe's command
    // line, without a trailing slash.
    for (const auto& [path, sha] : Sha256Tree(dir)) hashes[dir + "/" + path] = sha;
    return hashes;
}

}  // namespace velta::test
