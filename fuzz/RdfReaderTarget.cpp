// A scan-state file through the layout check and the process-wide reader: header, file tree and RAW hits.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "FuzzScratch.h"
#include "FuzzSeeds.h"
#include "engine/model/CFileNode.h"
#include "engine/model/CMyFileProperties.h"
#include "engine/model/CNTFSFileProperties.h"
#include "engine/model/CRAWFileProperties.h"
#include "engine/scanstate/CRSData.h"
#include "engine/scanstate/RdfLayout.h"
#include "engine/scanstate/ScanStateSections.h"
#include "engine/model/CRawFileInfo.h"

namespace {

// One file in a private folder, removed when the run ends.
const std::string& ScratchPath() {
    // Both statics are set up on the first call, the folder first because the path is taken from
    // it. Every later call returns the same path, so each input replaces the one before.
    static const FuzzScratchFolder folder("rdf");
    static const std::string path = folder.File("state.rdf");
    return path;
}

void Store(const uint8_t* data, size_t size) {
    // Going on after a failed write would let the readers parse the file of an earlier input.
    if (!PutFuzzFile(ScratchPath(), data, size)) std::abort();
}

std::string Load() { return GetFuzzFile(ScratchPath()); }

}  // namespace

// Builds a tree and a hit list in memory, lets the real writer store them, and returns the file's
// bytes, so the seed follows the current format without a stored sample.
std::vector<std::string> VeltaFuzzSeeds() {
    CFileSystemNode* root = CreateFileSystemNode();
    root->SetProperties(CreateMyFileProperties());
    for (int i = 0; i < 6; ++i) {
        CFileNode* n = i == 2 ? CreateFileSystemNode() : CreateFileNode();
        CNTFSFileProperties* p = CreateNTFSFileProperties();
        const std::string name = "file" + std::to_string(i);
        p->SetName(name.c_str(), name.size());
        p->SetAttributes(i % 2 ? kAttrDirectory : 0);
        CNoneResidentNTFSDataRunList runs;
        runs.AppendRun({100 + i, 4});
        runs.AppendRun({-1, 2});
        p->SetRunList(&runs);
        p->SetExtentPairs({{5, 6}});
        n->SetProperties(p);
        root->AddChild(n);
        // Odd children carry the directory attribute and get one RAW leaf each, which gives the
        // tree a third level.
        if (i % 2) {
            CFileNode* leaf = CreateFileNode();
            CRAWFileProperties* r = CreateRAWFileProperties();
            r->SetName("leaf.jpg");
            CRawFileInfo::FillFileProperties(CRawFileInfo{900, 3000, 40, 40, nullptr}, r);
            leaf->SetProperties(r);
            n->AddChild(leaf);
        }
    }
    CRawFileInfoList hits;
    // Values grow with i: hit 0 has zeros in its first three fields, hit 7 has 49, 3584 and 77.
    for (uint64_t i = 0; i < 8; ++i) hits.Add(new CRawFileInfo{i * 7, i * 512, static_cast<uint32_t>(i * 11), 3, nullptr});
    CRSDataEx* w = GetRdfWriter();
    w->Open(ScratchPath().c_str(), true);
    w->SetStateKind(2);
    w->SetDescription("fuzz seed");
    SaveFileTree(w, root, nullptr);
    w->OpenSection(&kRawHitSection);
    SaveRawFileInfoList(&hits, w);
    w->CloseSection();
    // The file is read back by path, so the writer has to be closed before Load.
    w->Close();
    FreeFileTree(root);
    return {Load()};
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Store(data, size);
    RdfFileSummary summary;
    std::string error;
    // The layout check works from the path alone and runs before the reader opens the file; its
    // result does not decide whether the reader runs.
    ScanRdfLayout(ScratchPath(), summary, error);
    CRSDataEx* r = GetRdfReader();
    if (!r->Open(ScratchPath().c_str(), false)) return 0;
    try {
        char text[128];
        r->IsValidFile();
        r->GetStateKind();
        r->GetDescription(text, sizeof text);
    } catch (const IRSException&) {
    }
    // Reopened so that the tree load does not depend on how far the header calls got. Each stage
    // has its own try block, so a rejected header or tree still lets the next stage run.
    r->Open(ScratchPath().c_str(), false);
    try {
        LoadFileTree(r, nullptr);  // the tree goes with its handle
    } catch (const IRSException&) {
    }
    r->Open(ScratchPath().c_str(), false);
    try {
        DeleteRawFileInfoList(LoadRawFileInfoList(r));
    } catch (const IRSException&) {
    }
    r->Close();
    return 0;
}
