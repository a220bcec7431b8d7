// The NTFS volume tree: record parsing and linking rules over built records, and whole builds of real volumes.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <map>

#include "RecordBuilder.h"
#include "engine/model/CFileNode.h"
#include "engine/model/CNTFSFileProperties.h"
#include "engine/model/CollectTreeNodes.h"
#include "engine/model/EngineCallbacks.h"
#include "engine/model/IDataRunList.h"
#include "engine/ntfs/CNTFSDBR.h"
#include "engine/ntfs/FileRecordView.h"
#include "engine/ntfs/MultiRecordFile.h"
#include "engine/ntfs/NTFSRecordParser.h"
#include "engine/ntfs/NTFSTreeLinking.h"
#include "engine/ntfs/NTFSVolumeTree.h"
#include "engine/ntfs/SmallFileReader.h"
#include "storage/device/CImageFileDevice.h"
#include "support/FixtureCache.h"
#include "support/MemoryDevice.h"
#include "support/TestSupport.h"
#include "support/ParamName.h"

using velta::test::RecordBuilder;

namespace {

std::unique_ptr<NTFSNodeRecord> Record(const char* name, int64_t number, int64_t parent, bool folder,
                                       uint32_t inUse = 1) {
    auto r = std::make_unique<NTFSNodeRecord>();
    r->recordNumber = number;
    r->parent = parent;
    r->inUseOrDirectory = inUse;
    r->properties = CreateNTFSFileProperties();
    r->properties->SetName(name, std::strlen(name));
    r->properties->SetAttributes(folder ? kAttrDirectory : 0);
    return r;
}

std::string Names(const CFileNode* parent) {
    std::string s;
    for (const CFileNode* c = parent->GetFirstChild(); c != nullptr; c = c->GetNextSibling()) {
        s += std::string(c->GetProperties()->GetName()) + (c->GetFirstChild() ? "(" + Names(c) + ")" : "") + " ";
    }
    return s;
}

class CancelAfter : public IDIRBuildCallback {
public:
    explicit CancelAfter(int positions) : m_left(positions) {}
    int BeginStep(const char* text, int) override {
        steps.push_back(text);
        return 0;
    }
    int Advance(int) override { return 0; }
    int SetPos(int) override {
        if (--m_left <= 0) m_cancelled = true;
        return 0;
    }
    int EndStep() override { return 0; }
    int IsCancelled() override { return m_cancelled ? kCallbackCancelled : kCallbackContinue; }
    std::vector<std::string> steps;

private:
    int m_left;
    bool m_cancelled = false;
};

}  // namespace

TEST(NTFSTreeLinking, ParentsOrderAndLostFiles) {
    NTFSTreeBuildContext context;
    context.records.push_back(Record("docs", 64, 5, true));
    context.records.push_back(Record("a.txt", 65, 64, false));
    context.records.push_back(Record("b.txt", 66, 64, false));
    context.records.push_back(Record("top.txt", 67, 5, false));
    context.records.push_back(Record("under3.txt", 68, 3, false));         // metadata parent: lost
    context.records.push_back(Record("meta24", 24, 900, true));             // never adopts
    context.records.push_back(Record("into24.txt", 69, 24, false));
    context.records.push_back(Record("dir25", 25, 901, true));              // adopts
    context.records.push_back(Record("into25.txt", 70, 25, false));
    context.records.push_back(Record("loopA", 80, 81, true));               // two folders naming each other
    context.records.push_back(Record("loopB", 81, 80, true));
    NTFSRecordSet set;
    CSearchedPartitionInfo info;
    ResetLostFilesCounter();
    CFileNode* holder = LinkNTFSDirectoryTree(set, nullptr, &context, info);
    // Children come out in reverse record order, LostFiles1 (inserted last) first; the leftovers go in by
    // parent number, folder 25 adopts its child, 24 does not, and a folder never adopts its own ancestor.
    EXPECT_EQ(Names(holder), "LostFiles1(dir25(into25.txt ) meta24 loopB(loopA ) into24.txt under3.txt ) top.txt "
                             "docs(b.txt a.txt ) ");
    const CFileNode* lost = holder->GetFirstChild();
    EXPECT_EQ(lost->GetProperties()->GetStateFlags(), kStateTemp);
    EXPECT_TRUE(lost->GetProperties()->IsDirectory());
}

// Leftover folders chained parent to child, as a crafted volume can hold them: one nested branch under
// LostFiles1, and a loop closed back onto the chain's head never links.
TEST(NTFSTreeLinking, LongLeftoverChainNests) {
    constexpr int kDepth = 50000;
    NTFSTreeBuildContext context;
    context.records.push_back(Record("d0", 1000, 1000 + kDepth - 1, true));  // its parent is the last one
    for (int k = 1; k < kDepth; ++k) context.records.push_back(Record("d", 1000 + k, 1000 + k - 1, true));
    NTFSRecordSet set;
    ResetLostFilesCounter();
    CFileNode* holder = LinkNTFSDirectoryTree(set, nullptr, &context, CSearchedPartitionInfo());
    ASSERT_NE(holder->GetFirstChild(), nullptr);
    int depth = 0;
    for (const CFileNode* n = holder->GetFirstChild()->GetFirstChild(); n != nullptr; n = n->GetFirstChild()) {
        ++depth;
        EXPECT_EQ(n->GetNextSibling(), nullptr);
    }
    EXPECT_EQ(depth, kDepth);
}

TEST(NTFSTreeLinking, PruneIsOnePass) {
    CFileSystemNode* root = CreateNTFSRootNode(0, 8, 0, "Label");
    auto add = [](CFileNode* parent, const char* name, bool folder) {
        CFileNode* n = CreateFileNode();
        CNTFSFileProperties* p = CreateNTFSFileProperties();
        p->SetName(name, std::strlen(name));
        p->SetAttributes(folder ? kAttrDirectory : 0);
        n->SetProperties(p);
        parent->AddChild(n);
        return n;
    };
    add(root, "empty", true);
    CFileNode* outer = add(root, "outer", true);
    add(outer, "inner", true);
    add(add(root, "full", true), "f.txt", false);
    PruneEmptyDirectories(root);
    EXPECT_EQ(Names(root), "full(f.txt ) outer ");  // outer lost its only child in this pass, so it stays
    EXPECT_STREQ(root->GetProperties()->GetName(), "1 NTFS");
    EXPECT_STREQ(root->GetLabel(), "Label");
    EXPECT_EQ(root->GetFileSystemType(), 3u);
    FreeFileTree(root);
}

TEST(NTFSRecordParser, NamesTimesFlagsAndData) {
    RecordBuilder b(1024, 0);  // not in use: a deleted file
    b.StandardInformation(0x21);
    b.FileName(u"LONGNA~1.TXT", 64, 2, 10);
    b.FileName(u"long name.txt", 64, 1, 10);
    b.Resident(0x80, {'h', 'e', 'l', 'l', 'o'});
    std::vector<uint8_t> r = b.Finish();
    int64_t parent = -1;
    MultiRecordFile file(r.data(), r.size(), 4000, nullptr, nullptr);
    std::unique_ptr<CNTFSFileProperties> p = ParseFileRecord(file, 4000, parent);
    ASSERT_NE(p, nullptr);
    EXPECT_STREQ(p->GetName(), "long name.txt");
    EXPECT_EQ(parent, 64);
    EXPECT_EQ(p->GetFileSize(), 5);
    EXPECT_EQ(p->GetStateFlags(), kStateDeleted);
    EXPECT_EQ(p->GetAttributes(), 0x21);
    std::unique_ptr<IDataRunList> runs(p->CreateDataRunList());
    ASSERT_NE(runs, nullptr);
    EXPECT_TRUE(runs->IsResident());
    EXPECT_EQ(runs->Runs().front().start, 4000);

    RecordBuilder dir(1024, 2);  // a deleted folder keeps no Deleted flag
    dir.FileName(u"..", 5, 1, 0, 0x10000000);
    dir.NonResident(0x80, {0x11, 0x02, 0x10, 0x00}, 0, 1, 8000, 0x4001);
    std::vector<uint8_t> d = dir.Finish();
    MultiRecordFile dirFile(d.data(), d.size(), 10, nullptr, nullptr);
    p = ParseFileRecord(dirFile, 10, parent);
    ASSERT_NE(p, nullptr);
    EXPECT_STREQ(p->GetName(), "..");  // kept as a name; the writer cleans names before they become paths
    EXPECT_EQ(p->GetStateFlags(), 0);
    EXPECT_EQ(p->GetAttributes(), kAttrDirectory | kAttrEncrypted);  // encrypted wins over compressed
    EXPECT_EQ(p->GetFirstCluster(), 0x10);
    EXPECT_EQ(p->GetFileSize(), 8000);

    EXPECT_TRUE(IsNTFSSystemFileName("$bitmap.txt"));
    EXPECT_TRUE(IsNTFSSystemFileName("$TxfContainer00000000000000000001"));
    EXPECT_FALSE(IsNTFSSystemFileName("Bitmap"));
    EXPECT_TRUE(IsTransactionDirName("$TxfX"));
}

class VolumeTree : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override {
        std::string why;
        const std::string cluster = std::to_string(GetParam());
        m_image = velta::test::CachedFixture("make-ntfs-volume.sh", cluster, "ntfs-" + cluster + ".img", why);
        if (m_image.empty()) GTEST_SKIP() << why;
        m_device = std::make_unique<CImageFileDevice>(m_image.c_str());
        ASSERT_TRUE(m_device->Open());
    }
    std::string m_image;
    std::unique_ptr<CImageFileDevice> m_device;
};

// Every kept file's bytes, read through its run list, hash as the fixture script wrote them.
TEST_P(VolumeTree, FileBytesThroughRunListsMatchTheManifest) {
    NTFSScanRequest request;
    int runs = 0;
    const velta::JobRunner onWorker = [&](const std::function<void()>& job) {
        ++runs;
        ASSERT_TRUE(velta::RunOnWorker(job));
    };
    const NTFSTreeResult built = StartNTFSScan(request, m_device.get(), nullptr, onWorker);
    ASSERT_TRUE(built.ok()) << built.reason();
    CFileSystemNode* root = built.value().get();
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(request.root, root);
    EXPECT_STREQ(root->GetLabel(), "VeltaFix");
    const std::string dir = velta::test::ScratchDir("bytes");
    std::vector<std::pair<const CFileNode*, std::string>> todo{{root, ""}};
    int compared = 0;
    std::map<std::string, std::string> ours;  // path -> file written
    while (!todo.empty()) {
        auto [node, path] = todo.back();
        todo.pop_back();
        for (const CFileNode* c = node->GetFirstChild(); c != nullptr; c = c->GetNextSibling()) {
            const std::string childPath = path + (path.empty() ? "" : "/") + c->GetProperties()->GetName();
            if (c->GetProperties()->IsDirectory()) {
                todo.push_back({c, childPath});
                continue;
            }
            if (c->GetProperties()->GetAttributes() & kAttrCompressed) continue;  // stored compressed
            std::unique_ptr<IDataRunList> runs(c->GetProperties()->CreateDataRunList());
            ASSERT_NE(runs, nullptr) << childPath;
            const int64_t size = c->GetProperties()->GetFileSize();
            std::string bytes;
            if (runs->IsResident()) {
                std::vector<uint8_t> record(1024);
                ASSERT_TRUE(m_device->ReadSectors(record.data(), static_cast<uint64_t>(runs->Runs().front().start), 2));
                const FileRecordView view(record.data(), record.size(), false);
                bytes.assign(reinterpret_cast<const char*>(view.Data()) + runs->GetResidentOffset(), static_cast<size_t>(size));
            } else {
                const uint32_t spc = static_cast<uint32_t>(GetParam() / 512);
                for (const DataRun& run : runs->Runs()) {
                    std::string part(static_cast<size_t>(run.count) * spc * 512, '\0');
                    if (run.start != kSparseRunStart) {
                        ASSERT_TRUE(m_device->ReadSectors(part.data(), static_cast<uint64_t>(run.start) * spc, run.count * spc));
                    }
                    bytes += part;
                }
                ASSERT_GE(bytes.size(), static_cast<size_t>(size)) << childPath;
                bytes.resize(static_cast<size_t>(size));
            }
            const std::string out = dir + "/" + std::to_string(compared++);
            velta::test::WriteFileBytes(out, bytes);
            ours[childPath] = out;
        }
    }
    std::ifstream manifest(m_image + ".manifest");
    int matched = 0;
    for (std::string state, path, digest; manifest >> state;) {
        int64_t size;
        manifest >> size >> path >> digest;
        const auto it = ours.find(path);
        if (it == ours.end()) continue;
        std::string sum;
        velta::test::RunShell("sha256sum '" + it->second + "'", &sum);
        EXPECT_EQ(sum.substr(0, 64), digest) << path;
        ++matched;
    }
    EXPECT_GE(matched, 67);  // deep.txt, readme.txt, 60 index entries, big, target, sparse, two deleted files
}

TEST_P(VolumeTree, CancelWhileReadingLeavesNoTree) {
    CancelAfter callback(1);
    NTFSScanRequest request;
    // A cancelled build gives no tree and no reason.
    const NTFSTreeResult cancelled = StartNTFSScan(request, m_device.get(), &callback);
    EXPECT_TRUE(cancelled.ok() && cancelled.value() == nullptr);
    ASSERT_FALSE(callback.steps.empty());
    EXPECT_EQ(callback.steps.front(), "NTFS:Reading files");
}


// A damaged copy of a real volume gives no tree; each damage keeps its class and the words the user is shown.
struct ScanFailureCase {
    const char* name;
    std::function<void(MemoryDevice&, const CNTFSDBR&)> damage;
    velta::ParseError error;
    const char* reason;
};

void PrintTo(const ScanFailureCase& c, std::ostream* os) { *os << c.name; }

class NTFSScanFailure : public ::testing::TestWithParam<ScanFailureCase> {};

TEST_P(NTFSScanFailure, CarriesItsClassAndReason) {
    std::string why;
    const std::string image = velta::test::CachedFixture("make-ntfs-volume.sh", "4096", "ntfs-4096.img", why);
    if (image.empty()) GTEST_SKIP() << why;
    MemoryDevice device(velta::test::ReadFileBytes(image));
    CNTFSDBR boot;
    ASSERT_TRUE(boot.Assign(device.Sector(0)));
    GetParam().damage(device, boot);
    NTFSScanRequest request;
    const NTFSTreeResult result = StartNTFSScan(request, &device, nullptr);
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error(), GetParam().error);
    EXPECT_STREQ(result.reason(), GetParam().reason);
    EXPECT_EQ(request.root, nullptr);
}

const ScanFailureCase kScanFailures[] = {
    {"ZeroedBootSector", [](MemoryDevice& d, const CNTFSDBR&) { std::memset(d.Sector(0), 0, 512); },
     velta::ParseError::BadSignature, "no NTFS boot sector"},
    {"UnreadableBootSectorAndBackup",
     [](MemoryDevice& d, const CNTFSDBR&) {
         d.AddBadSectors(0, 1);
         d.AddBadSectors(d.GetTotalSectors() - 1, 1);
     },
     velta::ParseError::ReadFailure, "no NTFS boot sector"},
    {"RecordSizeByteNoWalkCanUse", [](MemoryDevice& d, const CNTFSDBR&) { d.Sector(0)[64] = 0x7F; },
     velta::ParseError::BadGeometry, "the boot sector gives an unusable FILE record size"},
    {"UnreadableMftAndMirror",
     [](MemoryDevice& d, const CNTFSDBR& boot) {
         d.AddBadSectors(static_cast<uint64_t>(boot.GetMftLcn()) * boot.GetSectorsPerCluster(), 1);
         d.AddBadSectors(static_cast<uint64_t>(boot.GetMftMirrLcn()) * boot.GetSectorsPerCluster(), 1);
     },
     velta::ParseError::ReadFailure, "neither the $MFT nor its mirror could be read"},
    {"ZeroedMftAndMirror",
     [](MemoryDevice& d, const CNTFSDBR& boot) {
         std::memset(d.Sector(static_cast<uint64_t>(boot.GetMftLcn()) * boot.GetSectorsPerCluster()), 0, 1024);
         std::memset(d.Sector(static_cast<uint64_t>(boot.GetMftMirrLcn()) * boot.GetSectorsPerCluster()), 0, 1024);
     },
     velta::ParseError::BadSignature, "neither the $MFT nor its mirror could be read"},
};

INSTANTIATE_TEST_SUITE_P(Damage, NTFSScanFailure, ::testing::ValuesIn(kScanFailures),
                         [](const ::testing::TestParamInfo<ScanFailureCase>& info) { return info.param.name; });

TEST(NTFSScanFailure, SourceWithoutSectors) {
    MemoryDevice empty(uint64_t{0});
    NTFSScanRequest request;
    const NTFSTreeResult result = StartNTFSScan(request, &empty, nullptr);
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error(), velta::ParseError::Truncated);
    EXPECT_STREQ(result.reason(), "the source has no sectors");
}

// Sector 0 unreadable: the backup in the last sector is read instead, and the tree comes back whole.
TEST(NTFSScanFailure, UnreadableBootSectorFallsBackToTheBackup) {
    std::string why;
    const std::string image = velta::test::CachedFixture("make-ntfs-volume.sh", "4096", "ntfs-4096.img", why);
    if (image.empty()) GTEST_SKIP() << why;
    MemoryDevice device(velta::test::ReadFileBytes(image));
    device.AddBadSectors(0, 1);
    NTFSScanRequest request;
    const NTFSTreeResult result = StartNTFSScan(request, &device, nullptr);
    ASSERT_TRUE(result.ok()) << result.reason();
    ASSERT_NE(result.value(), nullptr);
}

TEST(SmallFileReader, ResidentDataAndEfsStream) {
    MemoryDevice device(64);
    RecordBuilder b;
    b.FileName(u"secret.txt", 5);
    const size_t dataAt = b.Resident(0x80, {'h', 'i'});
    std::vector<uint8_t> efs(16, 0);
    efs[0] = 16;
    b.Resident(0x100, efs);
    const std::vector<uint8_t> r = b.Finish();
    std::memcpy(device.Sector(20), r.data(), r.size());

    CFileSystemNode* root = CreateNTFSRootNode(0, 8, 0, nullptr);
    CFileNode* node = CreateFileNode();
    CNTFSFileProperties* p = CreateNTFSFileProperties();
    p->SetName("secret.txt", 10);
    p->SetRecordSector(20);
    node->SetProperties(p);
    root->AddChild(node);
    uint64_t length = 0;
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(ReadSmallFileData(&device, node, length, bytes));
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "hi");
    ASSERT_TRUE(ReadEfsStream(bytes, node, &device, length));
    EXPECT_EQ(length, 16u);
    EXPECT_FALSE(ReadSmallFileData(&device, root, length, bytes));  // a file-system node holds no data

    // A value that would run into the next record is refused: the record is checked at its own size.
    velta::ByteWriter patch(device.Sector(20), 1024);
    patch.le32(dataAt + 4, 3000);
    patch.le32(dataAt + 16, 2000);
    const std::vector<uint8_t> next(1024, 'N');
    std::memcpy(device.Sector(22), next.data(), next.size());
    EXPECT_FALSE(ReadSmallFileData(&device, node, length, bytes));
    FreeFileTree(root);
}

TEST_P(VolumeTree, SmallFileReaderOnRealRecords) {
    NTFSScanRequest request;
    const NTFSTreeResult built = StartNTFSScan(request, m_device.get(), nullptr);
    ASSERT_TRUE(built.ok()) << built.reason();
    CFileSystemNode* root = built.value().get();
    ASSERT_NE(root, nullptr);
    std::map<std::string, CFileNode*> byName;
    std::vector<CFileNode*> nodes;
    CollectTreeNodes<CFileNode>(root, nodes);
    for (CFileNode* n : nodes) byName[n->GetProperties()->GetName()] = n;
    uint64_t length = 0;
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(ReadSmallFileData(m_device.get(), byName.at("readme.txt"), length, bytes));
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "hello\n");
    EXPECT_FALSE(ReadSmallFileData(m_device.get(), byName.at("big.bin"), length, bytes));
    EXPECT_FALSE(ReadSmallFileData(m_device.get(), byName.at("docs"), length, bytes));
}

INSTANTIATE_TEST_SUITE_P(Clusters, VolumeTree, ::testing::Values(512, 4096, 65536),
                         velta::test::ParamName());
