// Whether the first sector of a deleted file's data still begins the way a file of its type begins: the signature
// tests of the analysers that answer for the type, and one of a type no analyser carves.
#include "FileHeaderCheck.h"

#include <span>

#include "RawAnalyserRegistry.h"
#include "engine/model/FileSignatures.h"
#include "engine/model/RawFileType.h"

namespace {

constexpr size_t kSectorBytes = 512;

// FLAC audio is carved by users' signatures only, yet its deleted files are still checked.
bool FlacHeaderMatches(SectorBytes sector, uint32_t /*type*/, uint64_t /*fileSize*/) {
    return BytesMatchExactly(sector, 0, "fLaC");
}
constexpr RawHeaderTest kFlacTests[] = {FlacHeaderMatches};

std::span<const RawHeaderTest> TestsOf(uint16_t typeCode) {
    if (typeCode == kRawTypeFlac) return kFlacTests;
    return RawHeaderTestsOfType(typeCode);
}

}  // namespace

bool CheckFileHeaderByType(const uint8_t* sector, const void* /*context*/, uint16_t typeCode, uint64_t fileSize) {
    const std::span<const RawHeaderTest> tests = TestsOf(typeCode);
    if (tests.empty()) return true;
    if (sector == nullptr) return false;
    const SectorBytes bytes(sector, kSectorBytes);
    for (RawHeaderTest test : tests) {
        if (test(bytes, typeCode, fileSize)) return true;
    }
    return false;
}

bool HasHeaderCheck(uint16_t typeCode) { return !TestsOf(typeCode).empty(); }
