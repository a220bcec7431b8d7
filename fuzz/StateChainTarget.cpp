// Scan-state files the user picks for Load Session: the header's kind, the controller chain and the controllers'
// sections, through the restore the wizard runs, over controllers that read one small section each. Input: a whole
// .rdf file; a restored chain must lead back to the controller it started from without a loop.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "FuzzScratch.h"
#include "FuzzSeeds.h"
#include "engine/scanstate/CRSData.h"
#include "tests/engine/MemoryStream.h"
#include "wizard/CWizardPageControllerBase.h"
#include "wizard/scanstate/StateRuns.h"

namespace {

using namespace velta::scanstate;

// Stands in for a wizard page: the navigation methods do nothing, and SaveState and LoadState move
// one section holding a count followed by that many 32-bit values. The links between pages come
// from the base class.
class SectionController : public CWizardPageControllerBase<IWizardPageController> {
public:
    SectionController(int type, int mode) : m_type(type), m_mode(mode) {
        const uint8_t tail[8] = {9, 8, 7, 6, 5, 4, 3, static_cast<uint8_t>(type)};
        // The type goes into both the first part and the last tail byte, so each controller owns a
        // distinct section; type 3 gives 0xF0220003.
        m_section = RdfGuid::FromParts(0xF0220000u + static_cast<uint32_t>(type), 3, 4, tail);
    }
    void Activate() override {}
    void GoHome() override {}
    void GoBack() override {}
    void GoNext() override {}
    bool SaveState(IRSData* file, IDIRBuildCallback*) override {
        file->OpenSection(&m_section);
        rdf::PutU32(file, 1);
        rdf::PutU32(file, static_cast<uint32_t>(m_type));
        file->CloseSection();
        return true;
    }
    bool LoadState(IRSData* file, IDIRBuildCallback*) override {
        file->OpenSection(&m_section);
        const uint32_t count = rdf::GetU32(file);
        // The count comes from the file, and each value takes four bytes, so with 20 readable
        // bytes a count above 5 is refused before the loop can grow m_values.
        if (count > file->GetReadableBound() / 4) return false;
        for (uint32_t i = 0; i < count; ++i) m_values.push_back(rdf::GetU32(file));
        file->CloseSection();
        return true;
    }
    int GetControllerType() override { return m_type; }
    // A controller built with kModeNone has no mode of its own and takes the answer of
    // ForwardRecoveryMode, which the fuzz entry compares with the mode of the start.
    int GetRecoveryMode() override { return m_mode != kModeNone ? m_mode : ForwardRecoveryMode(); }
    void Reset() override { m_values.clear(); }

private:
    int m_type;
    int m_mode;
    RdfGuid m_section;
    std::vector<uint32_t> m_values;
};

struct Controllers {
    Controllers() : folder("state-chain") { setenv("VELTA_PROGRAM_FOLDER", folder.Path().c_str(), 1); }
    IWizardPageController* ForType(int type) {
        switch (type) {
        case kControllerCompletePartitionSelect: return &device;
        case kControllerCompleteScanPartitionSelect: return &scan;
        case kControllerLostDiskSelect: return &lostDisk;
        case kControllerLostPartitionSelect: return &lostPartitions;
        case kControllerLostScanPartitionSelect: return &lostScan;
        case kControllerFileSelect: return &files;
        default: return nullptr;
        }
    }
    void Unlink() {
        // ForType must return a controller for every number from 0 to kHighestChainType, because
        // the result is used without a null check.
        for (int type = 0; type <= kHighestChainType; ++type) ForType(type)->SetPrevious(nullptr);
    }

    FuzzScratchFolder folder;
    SectionController device{kControllerCompletePartitionSelect, kModeComplete};
    SectionController scan{kControllerCompleteScanPartitionSelect, kModeNone};
    SectionController lostDisk{kControllerLostDiskSelect, kModeLost};
    SectionController lostPartitions{kControllerLostPartitionSelect, kModeNone};
    SectionController lostScan{kControllerLostScanPartitionSelect, kModeNone};
    SectionController files{kControllerFileSelect, kModeNone};
};

Controllers& GetControllers() {
    // Built on the first call and kept for the whole process, so links set for one seed or input
    // last until Unlink clears them.
    static Controllers controllers;
    return controllers;
}

// The types run from the start of the chain to its end and must not be empty: {0, 1, 5} links 1
// back to 0 and 5 back to 1, then saves from 5.
std::string SavedChain(const std::vector<int>& types) {
    Controllers& c = GetControllers();
    c.Unlink();
    for (size_t i = 1; i < types.size(); ++i) c.ForType(types[i])->SetPrevious(c.ForType(types[i - 1]));
    const std::string path = c.folder.File("seed.rdf");
    if (!SaveRecoveryStatesTo(c.ForType(types.back()), path, nullptr)) std::abort();
    c.Unlink();
    return GetFuzzFile(path);
}

}  // namespace

std::vector<std::string> VeltaFuzzSeeds() {
    return {SavedChain({0, 1}), SavedChain({0, 1, 5}), SavedChain({0, 5}), SavedChain({2, 3, 4, 5}), SavedChain({2, 3})};
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Controllers& c = GetControllers();
    const std::string path = c.folder.File("in.rdf");
    // A scratch file that can't be written is a failure of the harness, not a finding about the
    // input.
    if (!PutFuzzFile(path, data, size)) std::abort();
    for (IWizardPageController* start : {c.ForType(kControllerCompletePartitionSelect), c.ForType(kControllerLostDiskSelect)}) {
        // Links restored for the first start would otherwise still be there when the second one
        // loads the same file.
        c.Unlink();
        const auto lookup = [&c](int type) { return c.ForType(type); };
        IWizardPageController* last = LoadRecoveryStatesFrom(start, path, nullptr, lookup);
        // A refused file is a valid outcome; only a restored chain has to pass the checks below.
        if (last == nullptr) continue;
        int steps = 0;
        IWizardPageController* p = last;
        while (p != start) {
            p = p->GetPrevious();
            // Controllers numbered 0 to N allow at most N backward links, so one more step proves
            // a loop. A null link means the chain never reaches its start.
            if (p == nullptr || ++steps > kHighestChainType) std::abort();
        }
        if (last->GetRecoveryMode() != start->GetRecoveryMode()) std::abort();
    }

    // The chain section alone, as any payload.
    velta::test::MemoryStream s(std::string(reinterpret_cast<const char*>(data), size));
    try {
        // Only IRSException is an accepted refusal here; any other exception escapes and ends the
        // run.
        ReadChainTypes(&s, kControllerOther);
    } catch (const IRSException&) {
    }
    c.Unlink();
    return 0;
}
