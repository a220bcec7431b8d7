// Mock page controllers for the scan-state glue: each writes and reads a value of its own, can be told to fail,
// and counts its resets; a scratch program folder per test.
#pragma once

#include <cstdlib>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "engine/model/CMyFileProperties.h"
#include "engine/model/CRawFileInfo.h"
#include "engine/scanstate/CRSData.h"
#include "engine/scanstate/ScanStateSections.h"
#include "engine/scanstate/searchers/SearchStateSections.h"
#include "tests/support/ParamName.h"
#include "tests/support/TestSupport.h"
#include "wizard/CWizardPageControllerBase.h"
#include "wizard/scanstate/ControllerChain.h"
#include "wizard/scanstate/StateFiles.h"
#include "wizard/state/DeviceRecordSections.h"

namespace velta::test {

// A made-up section of the mock's own that carries its value.
inline RdfGuid MockValueSection(int type) {
    const uint8_t tail[8] = {1, 2, 3, 4, 5, 6, 7, static_cast<uint8_t>(type)};
    return RdfGuid::FromParts(0x5CA7E000u + static_cast<uint32_t>(type), 1, 2, tail);
}

// The sections the real controller of a type writes, so the mode's files read whole as the wizard's do. The value
// goes into the device records or a section of the mock's own, since the engine's sections must load.
inline std::vector<RdfGuid> MockSections(int type) {
    switch (type) {
    case kControllerCompletePartitionSelect: return {kVolumeRecordSection};
    case kControllerCompleteScanPartitionSelect:
    case kControllerLostScanPartitionSelect:
        return {MockValueSection(type), kControllerListSection, kRawHitSection, kPartitionInfoSection};
    case kControllerLostDiskSelect: return {kDiskRecordSection};
    case kControllerLostPartitionSelect: return {MockValueSection(type), kDiskPartitionSection};
    case kControllerFileSelect: return {MockValueSection(type), kFileTreeSection};
    default: return {MockValueSection(type)};
    }
}

// An engine section written empty by its own saver, as a scan that found nothing leaves it; false for other ids.
inline bool SaveEmptyEngineSection(const RdfGuid& id, IRSData* file) {
    if (id == kControllerListSection) return SaveControllerList({}, file);
    if (id == kPartitionInfoSection) return SavePartitionInfoList(file, {});
    if (id == kDiskPartitionSection) return SaveDiskPartitionList(file, {}, nullptr);
    if (id == kRawHitSection) {
        CRawFileInfoList hits;
        file->OpenSection(&id);
        SaveRawFileInfoList(&hits, file);
        file->CloseSection();
        return true;
    }
    if (id == kFileTreeSection) {
        FileTreeHandle<CFileSystemNode> root(CreateFileSystemNode());
        root->SetProperties(CreateMyFileProperties());
        return SaveFileTree(file, root.get(), nullptr);
    }
    return false;
}

class MockController : public CWizardPageControllerBase<IWizardPageController> {
public:
    MockController(int type, int mode)
        : sections(MockSections(type)), value(1000u + static_cast<uint32_t>(type)), m_type(type), m_mode(mode) {}
    void Activate() override {}
    void GoHome() override {}
    void GoBack() override {}
    void GoNext() override {}
    bool SaveState(IRSData* file, IDIRBuildCallback*) override {
        if (throwOnSave) throw CRSException(kRdfErrorWrite);
        for (const RdfGuid& id : sections) {
            if (SaveEmptyEngineSection(id, file)) continue;
            file->OpenSection(&id);
            rdf::PutU32(file, value);
            file->CloseSection();
        }
        return true;
    }
    bool LoadState(IRSData* file, IDIRBuildCallback*) override {
        ++loads;
        if (failLoad) return false;
        file->OpenSection(&sections.front());
        loaded = rdf::GetU32(file);
        file->CloseSection();
        return true;
    }
    int GetControllerType() override { return m_type; }
    int GetRecoveryMode() override { return m_mode != kModeNone ? m_mode : ForwardRecoveryMode(); }
    void Reset() override {
        ++resets;
        loaded = 0;
    }

    std::vector<RdfGuid> sections;
    uint32_t value;
    uint32_t loaded = 0;
    int loads = 0;
    int resets = 0;
    bool failLoad = false;
    bool throwOnSave = false;

private:
    int m_type;
    int m_mode;
};

// The controllers of both modes, as a restore's lookup finds them, in a program folder of their own.
struct ScanStateFixture : ::testing::Test {
    ScanStateFixture() {
        const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
        folder = ScratchDir(CaseName(std::string(info->test_suite_name()) + "_" + info->name()));
        setenv("VELTA_PROGRAM_FOLDER", folder.c_str(), 1);
    }
    ~ScanStateFixture() override {
        unsetenv("VELTA_PROGRAM_FOLDER");
        velta::scanstate::SetLocalTimeSource(nullptr);
    }
    velta::scanstate::ChainControllerLookup Lookup() {
        return [this](int type) -> IWizardPageController* {
            switch (type) {
            case kControllerCompletePartitionSelect: return &device;
            case kControllerCompleteScanPartitionSelect: return &scan;
            case kControllerLostDiskSelect: return &lostDisk;
            case kControllerLostPartitionSelect: return &lostPartitions;
            case kControllerLostScanPartitionSelect: return &lostScan;
            case kControllerFileSelect: return &files;
            default: return nullptr;
            }
        };
    }
    // mode <- device <- scan <- files, as a deep scan leaves it.
    void LinkCompleteChain() {
        device.SetPrevious(&modePage);
        scan.SetPrevious(&device);
        files.SetPrevious(&scan);
    }
    std::string Temp() const { return folder + "/" + velta::scanstate::kCompleteTempName; }
    std::string Last() const { return folder + "/" + velta::scanstate::kCompleteLastName; }

    std::string folder;
    MockController modePage{kControllerOther, kModeNone};
    MockController device{kControllerCompletePartitionSelect, kModeComplete};
    MockController scan{kControllerCompleteScanPartitionSelect, kModeNone};
    MockController lostDisk{kControllerLostDiskSelect, kModeLost};
    MockController lostPartitions{kControllerLostPartitionSelect, kModeNone};
    MockController lostScan{kControllerLostScanPartitionSelect, kModeNone};
    MockController files{kControllerFileSelect, kModeNone};
};

// The header kind and the chain of a state file, read with the engine's reader.
struct StoredState {
    bool opened = false;
    bool valid = false;
    uint32_t kind = 0;
    std::vector<int> chain;
};

inline StoredState ReadStoredState(const std::string& path) {
    StoredState s;
    CRSDataEx* reader = GetRdfReader();
    s.opened = reader->Open(path.c_str(), false);
    if (s.opened) {
        s.valid = reader->IsValidFile();
        try {
            s.kind = reader->GetStateKind();
            s.chain = velta::scanstate::ReadChainTypes(reader, kControllerOther);
        } catch (const CRSException&) {
        }
    }
    reader->Close();
    return s;
}

}  // namespace velta::test
