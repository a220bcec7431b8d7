// The dispatch that asks only the analysers a sector's bytes allow gives the answer of a walk over the whole
// registry, on every sector of every carving sample.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <typeinfo>

#include "CarvingFixtures.h"
#include "engine/model/CScanSettings.h"
#include "raw/AnalyserCalls.h"
#include "raw/RawAnalyserRegistry.h"

namespace {

using velta::test::SampleFamily;

const SampleFamily kFamilies[] = {
    {"make-carving-audio-video-samples.sh", "carving-audio-video-samples", {"ffmpeg", "sox", "abc2midi", "python3"}},
    {"make-carving-containers-samples.sh", "carving-containers", {"zip", "gzip", "tar", "gcab", "lha", "python3"}},
    {"make-carving-documents-samples.sh", "carving-documents-samples", {"gs", "chmcmd", "iconv", "python3"}},
    {"make-carving-drawings-samples.sh", "carving-drawings-samples", {"assimp", "epstool", "gs", "pstoedit", "python3"}},
    velta::test::kPictureSamples,
};

struct Answer {
    IRawFileAnalyser* analyser = nullptr;
    uint32_t typeCode = 0;
    uint64_t size = 0;
    bool operator==(const Answer&) const = default;
};

Answer Walk(const RawAnalyserList& registry, SectorBytes sector) {
    CRawFileInfo hit;
    for (const auto& analyser : registry) {
        if (CallIdentify(*analyser, sector, hit)) return {analyser.get(), hit.typeCode, hit.size};
    }
    return {};
}

Answer Dispatch(const RawAnalyserDispatch& dispatch, SectorBytes sector) {
    CRawFileInfo hit;
    IRawFileAnalyser* a = dispatch.FirstAnswering(sector, [&](IRawFileAnalyser& x) { return CallIdentify(x, sector, hit); });
    return a == nullptr ? Answer{} : Answer{a, hit.typeCode, hit.size};
}

std::vector<std::string> SampleFiles() {
    std::vector<std::string> dirs{velta::test::CarvingSamplesDir()};
    for (const SampleFamily& family : kFamilies) dirs.push_back(velta::test::FamilySamplesDir(family));
    std::vector<std::string> files;
    for (const std::string& dir : dirs) {
        if (dir.empty()) continue;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(dir)) {
            if (entry.is_regular_file()) files.push_back(entry.path().string());
        }
    }
    std::sort(files.begin(), files.end());
    return files;
}

}  // namespace

TEST(RawAnalyserDispatch, AnswersAsTheWholeRegistryOnEverySectorOfEverySample) {
    const std::vector<std::string> files = SampleFiles();
    ASSERT_FALSE(files.empty());
    // The default selection (several objects of some classes, the custom analysers) and one analyser a class.
    RawAnalyserList selected;
    RefreshRawAnalyserRegistry(selected, &GetScanSettings()->selectedRawTypes);
    RawAnalyserList everyClass;
    CreateAllRawAnalysers(everyClass);
    for (RawAnalyserList* registry : {&selected, &everyClass}) {
        RawAnalyserDispatch dispatch;
        dispatch.Build(*registry);
        ASSERT_TRUE(dispatch.Fits());
        std::set<std::string> answering;
        for (const std::string& path : files) {
            std::ifstream in(path, std::ios::binary);
            std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            bytes.resize((bytes.size() + 511) / 512 * 512, '\0');
            // Every sector, and the same bytes a few bytes on, where a shifted signature must not slip through.
            for (size_t shift : {0, 1, 4}) {
                for (size_t at = shift; at + 512 <= bytes.size(); at += 512) {
                    const SectorBytes sector(reinterpret_cast<const uint8_t*>(bytes.data()) + at, 512);
                    const Answer walk = Walk(*registry, sector);
                    ASSERT_EQ(Dispatch(dispatch, sector), walk) << path << " at byte " << at;
                    if (walk.analyser != nullptr) answering.insert(typeid(*walk.analyser).name());
                }
            }
        }
        // The samples reach nearly every format, so the table's bytes are checked against real files.
        EXPECT_GE(answering.size(), 45u);
    }
}

TEST(RawAnalyserDispatch, FollowsRegistryOrderAndAsksUnknownClassesAboutEverySector) {
    // Two analysers of no registry row: both asked about everything, the first that answers wins.
    struct Fixed : IRawFileAnalyser {
        Fixed(int code, bool answer) : IRawFileAnalyser(code), answer(answer) {}
        bool Identify(SectorBytes, CRawFileInfo& hit) override {
            ++asked;
            hit.typeCode = static_cast<uint32_t>(typeCode);
            return answer;
        }
        bool answer;
        int asked = 0;
    };
    RawAnalyserList registry;
    CreateRawAnalysersForType(58, registry);  // PNG: asked only about sectors starting 0x89
    registry.push_back(std::make_unique<Fixed>(7000, false));
    registry.push_back(std::make_unique<Fixed>(7001, true));
    RawAnalyserDispatch dispatch;
    dispatch.Build(registry);
    EXPECT_TRUE(dispatch.IsOver(registry));
    uint8_t bytes[512] = {};
    std::memcpy(bytes, "\x89PNG\r\n\x1A\n", 8);
    const SectorBytes sector(bytes, 512);
    EXPECT_EQ(Dispatch(dispatch, sector).analyser, registry[0].get());
    bytes[0] = 'x';
    EXPECT_EQ(Dispatch(dispatch, sector), (Answer{registry[2].get(), 7001, 0}));
    EXPECT_EQ(static_cast<Fixed&>(*registry[1]).asked, 1);
    registry.pop_back();
    EXPECT_FALSE(dispatch.IsOver(registry));
}
