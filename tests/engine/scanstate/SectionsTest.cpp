// The file-tree and RAW-hit sections: exact streams, round trips through a real file, and damaged files.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <random>
#include <string>

#include "engine/MemoryStream.h"
#include "support/ByteBuilders.h"
#include "support/TestSupport.h"
#include "engine/model/CFileNode.h"
#include "engine/model/CMyFileProperties.h"
#include "engine/model/CRAWFileProperties.h"
#include "engine/model/EngineCallbacks.h"
#include "engine/scanstate/CRSData.h"
#include "engine/scanstate/ScanStateSections.h"
#include "engine/model/CRawFileInfo.h"

using velta::test::MemoryStream;
using velta::test::ReadFileBytes;
using velta::test::ScratchDir;
using velta::test::WriteFileBytes;

namespace {

// Checks how scan-state sections are stored, by building small file trees and hit lists, saving
// them, and comparing either the exact bytes or the structure that loads back. RawProps, Add and
// MakeSampleTree build the input, SaveToFile and LoadFromFile carry a tree through a real file,
// and Dump turns a tree into one line of text so that two trees compare as strings. AddChild puts
// the newest child first, so a freshly built tree lists children in the reverse order of the Add
// calls. The last test feeds thousands of damaged copies of one good file to both loaders.
IFileProperties* RawProps(const std::string& name, bool folder, uint64_t size = 0) {
    CRAWFileProperties* p = CreateRAWFileProperties();
    p->SetName(name.c_str());
    if (folder) p->SetAttributes(kAttrDirectory);
    CRawFileInfo::FillFileProperties(CRawFileInfo{folder ? ~0ull : 100, size, 0, kNoAnalyserCode, nullptr}, p);
    return p;
}

// The new node goes to the front of the parent's chain: adding "empty", "b.txt", "part" and "docs"
// to the root gives docs, part, b.txt, empty. The returned pointer serves to add a further level
// below the node.
CFileNode* Add(CFileNode* parent, const std::string& name, bool folder, uint64_t size = 0) {
    CFileNode* n = CreateFileNode();
    n->SetProperties(RawProps(name, folder, size));
    parent->AddChild(n);
    return n;
}

using Tree = FileTreeHandle<CFileSystemNode>;

Tree MakeRoot() {
    Tree root(CreateFileSystemNode());
    root->SetProperties(CreateMyFileProperties());
    return root;
}

// root/{docs/{a.txt, deep/{x.bin}}, part(FS)/{p.jpg}, b.txt, empty/}
Tree MakeSampleTree() {
    Tree root = MakeRoot();
    Add(root.get(), "empty", true);
    Add(root.get(), "b.txt", false, 1234);
    CFileSystemNode* part = CreateFileSystemNode();
    part->SetProperties(RawProps("part", true));
    // These values differ from the root's 0/0/7, so Dump shows whether the nested node kept its
    // own geometry and type.
    part->SetGeometry(2048, 8);
    part->SetFileSystemType(3);
    CFileSystemNode::SetLabel(part, "DATA");
    uint8_t blob[kVolumeDescriptionSize];
    // A nonzero fill, so that the zeros read back after a load cannot be taken for the stored
    // description.
    std::memset(blob, 0x5A, sizeof blob);
    part->SetVolumeBlob(blob);
    root->AddChild(part);
    Add(part, "p.jpg", false, 99999);
    CFileNode* docs = Add(root.get(), "docs", true);
    CFileNode* deep = Add(docs, "deep", true);
    Add(deep, "x.bin", false, 7);
    Add(docs, "a.txt", false, 10);
    return root;
}

// Names in chain order, folders with their children in brackets.
std::string Dump(const CFileNode* node) {
    std::string s = node->GetProperties()->GetName();
    // A file-system node adds its two geometry values and its type, so the sample's part comes out
    // as part@2048/8/3.
    if (node->IsFileSystemNode()) {
        int64_t c0;
        uint32_t spc;
        node->GetGeometry(&c0, &spc);
        s += "@" + std::to_string(c0) + "/" + std::to_string(spc) + "/" + std::to_string(node->GetFileSystemType());
    }
    // An empty folder prints as a bare name, just like a file, so the dump alone does not tell the
    // two apart.
    if (node->GetFirstChild() != nullptr) {
        s += "[";
        for (const CFileNode* c = node->GetFirstChild(); c != nullptr; c = c->GetNextSibling()) s += Dump(c) + (c->GetNextSibling() ? "," : "");
        s += "]";
    }
    return s;
}

std::string SaveToFile(CFileSystemNode* root, const std::string& path, IDIRBuildCallback* progress = nullptr) {
    CRSDataEx w(CRSData::kWriter);
    // EXPECT and not ASSERT, because ASSERT macros return without a value and so need a void
    // function.
    EXPECT_TRUE(w.Open(path.c_str(), true));
    w.SetStateKind(1);
    // No section is opened around this call, whereas the tests that write hits to a file open
    // kRawHitSection themselves.
    EXPECT_TRUE(SaveFileTree(&w, root, progress));
    w.Close();
    return path;
}

Tree LoadFromFile(const std::string& path) {
    CRSDataEx r(CRSData::kReader);
    EXPECT_TRUE(r.Open(path.c_str(), false));
    // The reader is destroyed when this returns, so the tree may not depend on it afterwards.
    return LoadFileTree(&r, nullptr);
}

using velta::test::Le32;

class PositionLog : public IDIRBuildCallback {
public:
    int BeginStep(const char*, int) override { return 0; }
    int Advance(int) override { return 0; }
    int SetPos(int position) override {
        positions.push_back(position);
        return 0;
    }
    int EndStep() override { return 0; }
    // Answers "cancelled" at every poll and counts the polls, which lets a test show that saving
    // carries on regardless.
    int IsCancelled() override {
        ++polls;
        return kCallbackCancelled;
    }
    std::vector<int> positions;
    int polls = 0;
};

}  // namespace

TEST(FileTreeSection, RootWithTwoFilesAndAnEmptyFolderStream) {
    Tree root = MakeRoot();
    CFileNode* folder = Add(root.get(), "dir", true);
    CFileNode* f2 = Add(root.get(), "b", false, 1);
    CFileNode* f1 = Add(root.get(), "a", false, 2);
    MemoryStream s;
    ASSERT_TRUE(SaveFileTree(&s, root.get(), nullptr));
    auto record = [](CFileNode* n) {
        MemoryStream one;
        SaveFileProperties(&one, n->GetProperties());
        return one.data;
    };
    // Sixty bytes: 48 zeros, then three 32-bit values, of which the 7 is the type and the last is
    // the label length. The root's name is not among them.
    const std::string rootRecord = std::string(40, '\0') + std::string(8, '\0') + Le32(0) + Le32(7) + Le32(0);
    // A 4 stands between the root and its first child, each child has a 0 before its record, and
    // two 0xFFFFFFFF values end the stream. The empty folder brings no 4 of its own.
    const std::string expected = Le32(1) + rootRecord + Le32(4) + Le32(0) + record(f1) + Le32(0) + record(f2) + Le32(0) +
                                 record(folder) + Le32(0xFFFFFFFF) + Le32(0xFFFFFFFF);
    EXPECT_EQ(velta::test::Hex(s.data), velta::test::Hex(expected));
    // "a" is a RAW record: kind 3, size byte 2, "a\0", size 2, attributes, state, one run of one sector at 100.
    EXPECT_EQ(velta::test::Hex(record(f1)), "03 00 00 00 02 61 00 02 00 00 00 00 00 00 00 00 00 00 04 00 00 00 11 01 64 00 00 00");
}

TEST(FileTreeSection, RoundTripReversesChildrenAndTwiceRestoresThem) {
    const std::string dir = ScratchDir("tree");
    Tree original = MakeSampleTree();
    const std::string want = Dump(original.get());
    EXPECT_EQ(want, "Root@0/0/7[docs[a.txt,deep[x.bin]],part@2048/8/3[p.jpg],b.txt,empty]");
    PositionLog log;
    Tree once = LoadFromFile(SaveToFile(original.get(), dir + "/1.rdf", &log));
    ASSERT_TRUE(once);
    // Saving walks each chain from the front and loading puts each node at the front again, so
    // every level comes back reversed. A second round trip reverses it once more and gives the
    // original order.
    EXPECT_EQ(Dump(once.get()), "Root@0/0/7[empty,b.txt,part@2048/8/3[p.jpg],docs[deep[x.bin],a.txt]]");
    // A cancel answer does not stop the save; positions only grow.
    EXPECT_EQ(log.polls, 8);
    ASSERT_FALSE(log.positions.empty());
    EXPECT_EQ(log.positions.front(), 41);
    EXPECT_TRUE(std::is_sorted(log.positions.begin(), log.positions.end()));
    Tree twice = LoadFromFile(SaveToFile(once.get(), dir + "/2.rdf"));
    ASSERT_TRUE(twice);
    EXPECT_EQ(Dump(twice.get()), want);

    // The nested file-system node keeps geometry, type and label, not its volume description.
    CFileNode* part = once->GetFirstChild()->GetNextSibling()->GetNextSibling();
    ASSERT_TRUE(part->IsFileSystemNode());
    auto* fs = static_cast<CFileSystemNode*>(part);
    EXPECT_STREQ(fs->GetLabel(), "DATA");
    uint8_t blob[kVolumeDescriptionSize];
    fs->GetVolumeBlob(blob);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(blob), sizeof blob), std::string(kVolumeDescriptionSize, '\0'));
    EXPECT_EQ(part->GetFirstChild()->GetProperties()->GetFileSize(), 99999);
    // The stored root record holds no name, so this one has to come from the loader's own root
    // properties.
    EXPECT_STREQ(once->GetProperties()->GetName(), "Root");
}

TEST(FileTreeSection, BadRecordsRejectTheWholeTree) {
    Tree root = MakeRoot();
    Add(root.get(), "a", false, 2);
    MemoryStream good;
    SaveFileTree(&good, root.get(), nullptr);
    struct Case {
        const char* what;
        std::function<void(std::string&)> damage;
    };
    // The offsets follow from the stream layout. The first marker fills bytes 0 to 3 and the root
    // record bytes 4 to 63, with the label length at 60. The 4 is at 64, the child's marker at 68,
    // its properties kind at 72 and its name size at 76.
    const Case cases[] = {
        {"first marker not 1", [](std::string& s) { s[0] = 0; }},
        {"unknown marker", [](std::string& s) { s[68] = 7; }},
        {"unknown properties kind", [](std::string& s) { s[72] = 9; }},
        {"label longer than 40", [](std::string& s) { s[60] = 41; }},
        {"RAW name size 0", [](std::string& s) { s[76] = 0; }},
    };
    for (const Case& c : cases) {
        MemoryStream s(good.data);
        c.damage(s.data);
        // Starts null, so a load that throws and a load that returns null both count as a
        // rejection.
        Tree loaded;
        try {
            loaded = LoadFileTree(&s, nullptr);
        } catch (const IRSException&) {
        }
        EXPECT_EQ(loaded, nullptr) << c.what;
    }
    // The untouched bytes must still load, or the rejections above would prove nothing about the
    // damage.
    MemoryStream s(good.data);
    Tree back(LoadFileTree(&s, nullptr));
    EXPECT_TRUE(back);
}

TEST(RawHitSection, DuplicatesStayInTheListAndOutOfTheIndex) {
    const std::string path = ScratchDir("hits") + "/hits.rdf";
    {
        CRawFileInfoList list;
        list.Add(new CRawFileInfo{100, 5000, 40, 40, nullptr});
        // Starts at the same sector as the hit before it, but with another size, type and analyser
        // code, so the checks can tell which of the two a lookup returns.
        list.Add(new CRawFileInfo{100, 0, 25, 84, nullptr});
        list.Add(new CRawFileInfo{7, 1, 1000, kNoAnalyserCode, nullptr});
        list.Add(new CRawFileInfo{9, 1, 2000, 1, nullptr});  // outside the type table
        CRSDataEx w(CRSData::kWriter);
        ASSERT_TRUE(w.Open(path.c_str(), true));
        w.SetStateKind(1);
        w.OpenSection(&kRawHitSection);
        ASSERT_TRUE(SaveRawFileInfoList(&list, &w));
        w.CloseSection();
        w.Close();
    }
    CRSDataEx r(CRSData::kReader);
    ASSERT_TRUE(r.Open(path.c_str(), false));
    std::unique_ptr<CRawFileInfoList> list(LoadRawFileInfoList(&r));
    ASSERT_TRUE(list);
    // Four hits were added: the one with type code 2000 is gone, while the duplicate at sector 100
    // still counts.
    ASSERT_EQ(list->hits.size(), 3u);
    // The index has one entry per start sector, here 100 and 7. The first hit added at a sector
    // keeps the entry, so sector 100 finds type 40 and not 25.
    EXPECT_EQ(list->byStart.size(), 2u);
    EXPECT_EQ(list->FindAtSector(100)->typeCode, 40u);
    EXPECT_EQ(list->FindAtSector(100)->size, 5000u);
    EXPECT_EQ(list->hits[1]->analyserCode, 84);
    EXPECT_EQ(list->FindAtSector(7)->analyserCode, kNoAnalyserCode);
    EXPECT_EQ(list->FindAtSector(9), nullptr);
    EXPECT_EQ(list->FindAtSector(8), nullptr);
    // Only the analyser's code comes back from the file; the pointer is null after a load.
    for (const CRawFileInfo* hit : list->hits) EXPECT_EQ(hit->analyser, nullptr);
    list->iterator.First();
    int n = 0;
    for (; !list->iterator.IsDone(); list->iterator.Next()) ++n;
    EXPECT_EQ(n, 3);
    // Past the end the iterator gives null, not the last hit.
    EXPECT_EQ(list->iterator.CurrentItem(), nullptr);
}

TEST(RawHitSection, StoredRecordIs22Bytes) {
    CRawFileInfoList list;
    // Eight different bytes in the start sector make a wrong byte order or a cut value visible.
    list.Add(new CRawFileInfo{0x0102030405060708, 0x1000, 84, 84, nullptr});
    MemoryStream s;
    SaveRawFileInfoList(&list, &s);
    // Thirty bytes: eight ahead of the record, then start sector (8), size (8), type code (4) and
    // analyser code (2), all with the low byte first. The 84 appears as 54 in both codes.
    EXPECT_EQ(velta::test::Hex(s.data),
              "01 00 00 00 00 00 00 00 08 07 06 05 04 03 02 01 00 10 00 00 00 00 00 00 54 00 00 00 54 00");
}

// Damaged copies of a saved scan state: every load ends in a tree, null or a container exception, never a
// crash, a leak or a hang.
TEST(ScanStateRobustness, TenThousandDamagedFilesLoadSafely) {
    const std::string dir = ScratchDir("damage");
    Tree root = MakeSampleTree();
    const std::string path = SaveToFile(root.get(), dir + "/good.rdf");
    {
        CRawFileInfoList list;
        for (uint64_t i = 0; i < 40; ++i) list.Add(new CRawFileInfo{i * 3, i * 1000, static_cast<uint32_t>(i), 7, nullptr});
        CRSDataEx w(CRSData::kWriter);
        // Opened with false, unlike in SaveToFile, to add the hit section to the file that already
        // holds the tree.
        ASSERT_TRUE(w.Open(path.c_str(), false));
        w.OpenSection(&kRawHitSection);
        SaveRawFileInfoList(&list, &w);
        w.CloseSection();
        w.Close();
    }
    const std::string good = ReadFileBytes(path);
    // The fixed seed makes every run try the same damaged files, so a failure can be repeated.
    std::mt19937 rng(12345);
    const std::string damaged = dir + "/damaged.rdf";
    int trees = 0;
    for (int i = 0; i < 10000; ++i) {
        std::string bytes = good;
        if (i % 2 == 0) {
            // The remainder is below the size, so the copy is always at least one byte shorter and
            // may be empty.
            bytes.resize(rng() % bytes.size());
        } else {
            // Flips one to four single bits. Two flips can hit the same bit and cancel out, so an
            // odd round may leave the file as it was.
            for (int k = 0, flips = 1 + static_cast<int>(rng() % 4); k < flips; ++k) bytes[rng() % bytes.size()] ^= static_cast<char>(1u << (rng() % 8));
        }
        WriteFileBytes(damaged, bytes);
        CRSDataEx* r = GetRdfReader();
        // Opening must succeed even for a cut or empty file; damage may only show once a section
        // is loaded.
        ASSERT_TRUE(r->Open(damaged.c_str(), false));
        try {
            Tree t(LoadFileTree(r, nullptr));
            trees += t != nullptr;
        } catch (const IRSException&) {
        }
        // Opened again so that the hit loader starts afresh, wherever the tree loader stopped or
        // threw.
        r->Open(damaged.c_str(), false);
        try {
            std::unique_ptr<CRawFileInfoList> hits(LoadRawFileInfoList(r));
        } catch (const IRSException&) {
        }
        r->Close();
    }
    // Some damaged files must still give a tree; otherwise the loop would have covered nothing but
    // early rejections.
    EXPECT_GT(trees, 0);
}
