// The NTFS volume tree: whole builds of real volumes, their failures, and small files read from their records.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <map>

#include "engine/model/CFileNode.h"
#include "engine/model/CNTFSFileProperties.h"
#include "engine/model/CollectTreeNodes.h"
#include "engine/model/EngineCallbacks.h"
#include "engine/model/IDataRunList.h"
#include "engine/ntfs/CNTFSDBR.h"
#include "engine/ntfs/FileRecordView.h"
#include "engine/ntfs/NTFSVolumeTree.h"
#include "engine/ntfs/SmallFileReader.h"
#include "storage/device/CImageFileDevice.h"
#include "support/FixtureCache.h"
#include "support/MemoryDevice.h"
#include "support/TestSupport.h"
#include "support/ParamName.h"

namespace {

// A progress callback that plays a user who cancels after a set number of position reports. It
// also keeps a copy of each step's text, so a test can see how far the build got.
class CancelAfter : public IDIRBuildCallback {
public:
    explicit CancelAfter(int positions) : m_left(positions) {}
    int BeginStep(const char* text, int) override {
        steps.push_back(text);
        return 0;
    }
    int Advance(int) override { return 0; }
    // The countdown falls before it is tested, so CancelAfter(1) cancels on the first report: 1
    // becomes 0. The return value stays 0 even then; the cancel shows only through IsCancelled,
    // and once set it stays set.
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

// Runs each test on a volume made with one cluster size; the parameter is that size in bytes.
// SetUp opens the image, and m_device has to outlive the scan because the tests read file contents
// through it afterwards.
class VolumeTree : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override {
        std::string why;
        const std::string cluster = std::to_string(GetParam());
        m_image = velta::test::CachedFixture("make-ntfs-volume.sh", cluster, "ntfs-" + cluster + ".img", why);
        // A skip here also keeps the test body from running, so no test meets a null m_device.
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
    // Counts the jobs the scan hands over and runs each on a worker; the check below expects the
    // whole build to be one job. A failed ASSERT inside the lambda leaves only the lambda, so the
    // test goes on to look at the result.
    const velta::JobRunner onWorker = [&](const std::function<void()>& job) {
        ++runs;
        ASSERT_TRUE(velta::RunOnWorker(job));
    };
    const NTFSTreeResult built = StartNTFSScan(request, m_device.get(), nullptr, onWorker);
    ASSERT_TRUE(built.ok()) << built.reason();
    // The result owns the tree, and root and request.root are plain pointers into it, so built
    // must stay alive for as long as nodes are used.
    CFileSystemNode* root = built.value().get();
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(request.root, root);
    EXPECT_STREQ(root->GetLabel(), "VeltaFix");
    const std::string dir = velta::test::ScratchDir("bytes");
    // A stack of folders still to visit, each with its path. The root's path is empty, so
    // top-level names get no leading slash and the paths compare equal to those in the manifest.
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
            // For a resident file the run's start is the sector of its FILE record, not a cluster,
            // so it is not multiplied by spc. The two sectors read are one 1024-byte record, and
            // the data lies at the resident offset within it.
            if (runs->IsResident()) {
                std::vector<uint8_t> record(1024);
                ASSERT_TRUE(m_device->ReadSectors(record.data(), static_cast<uint64_t>(runs->Runs().front().start), 2));
                const FileRecordView view(record.data(), record.size(), false);
                bytes.assign(reinterpret_cast<const char*>(view.Data()) + runs->GetResidentOffset(), static_cast<size_t>(size));
            } else {
                const uint32_t spc = static_cast<uint32_t>(GetParam() / 512);
                for (const DataRun& run : runs->Runs()) {
                    // The buffer starts as zeros, and a sparse run is left that way and still
                    // appended; dropping it would shift all later data forward. With 4096-byte
                    // clusters spc is 8, so a run of 3 clusters adds 3 * 8 * 512 = 12288 bytes.
                    std::string part(static_cast<size_t>(run.count) * spc * 512, '\0');
                    if (run.start != kSparseRunStart) {
                        ASSERT_TRUE(m_device->ReadSectors(part.data(), static_cast<uint64_t>(run.start) * spc, run.count * spc));
                    }
                    bytes += part;
                }
                ASSERT_GE(bytes.size(), static_cast<size_t>(size)) << childPath;
                // Runs cover whole clusters, so the tail past the file size is cut before hashing:
                // a 5000-byte file on 4096-byte clusters is read as 8192 bytes.
                bytes.resize(static_cast<size_t>(size));
            }
            // Output files are numbered rather than named after the node, so equal names in
            // different folders cannot overwrite each other.
            const std::string out = dir + "/" + std::to_string(compared++);
            velta::test::WriteFileBytes(out, bytes);
            ours[childPath] = out;
        }
    }
    std::ifstream manifest(m_image + ".manifest");
    int matched = 0;
    // Each manifest entry is state, size, path and digest split at white space, so a path in it
    // cannot hold a space. State and size are read only to reach the fields after them.
    for (std::string state, path, digest; manifest >> state;) {
        int64_t size;
        manifest >> size >> path >> digest;
        const auto it = ours.find(path);
        // An entry with no file in the tree is passed over quietly; the minimum count after the
        // loop is what notices when too many are absent.
        if (it == ours.end()) continue;
        std::string sum;
        velta::test::RunShell("sha256sum '" + it->second + "'", &sum);
        // sha256sum prints 64 hex digits and then the file name, so only the digits are compared.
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
    // ok() with a null tree is how a cancel differs from a failure, so a caller has to test the
    // pointer as well as ok().
    EXPECT_TRUE(cancelled.ok() && cancelled.value() == nullptr);
    ASSERT_FALSE(callback.steps.empty());
    EXPECT_EQ(callback.steps.front(), "NTFS:Reading files");
}

// A damaged copy of a real volume gives no tree; each damage keeps its class and the words the user is shown.
struct ScanFailureCase {
    const char* name;
    // Receives the boot sector as parsed before the damage, so a case can still work out where the
    // $MFT and its mirror lie.
    std::function<void(MemoryDevice&, const CNTFSDBR&)> damage;
    // Checked apart from the reason, because two cases can share their words and differ in class:
    // unreadable sectors give ReadFailure, readable ones without the signature give BadSignature.
    velta::ParseError error;
    const char* reason;
};

void PrintTo(const ScanFailureCase& c, std::ostream* os) { *os << c.name; }

class NTFSScanFailure : public ::testing::TestWithParam<ScanFailureCase> {};

TEST_P(NTFSScanFailure, CarriesItsClassAndReason) {
    std::string why;
    const std::string image = velta::test::CachedFixture("make-ntfs-volume.sh", "4096", "ntfs-4096.img", why);
    if (image.empty()) GTEST_SKIP() << why;
    // The damage is done to a copy in memory, which leaves the cached image whole for the other
    // tests.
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

// ZeroedBootSector wipes sector 0 alone and still expects a failure: the backup replaces a sector
// 0 that cannot be read, not one that reads without a signature. In the record size case, 0x7F
// means 127 clusters per record, 127 * 4096 = 520192 bytes.
const ScanFailureCase kScanFailures[] = {
    {"ZeroedBootSector", [](MemoryDevice& d, const CNTFSDBR&) { std::memset(d.Sector(0), 0, 512); },
     velta::ParseError::BadSignature, "no NTFS boot sector"},
    {"UnreadableBootSectorAndBackup",
     [](MemoryDevice& d, const CNTFSDBR&) {
         // Both copies have to be unreadable, since with sector 0 alone the scan would go on from
         // the backup.
         d.AddBadSectors(0, 1);
         d.AddBadSectors(d.GetTotalSectors() - 1, 1);
     },
     velta::ParseError::ReadFailure, "no NTFS boot sector"},
    {"RecordSizeByteNoWalkCanUse", [](MemoryDevice& d, const CNTFSDBR&) { d.Sector(0)[64] = 0x7F; },
     velta::ParseError::BadGeometry, "the boot sector gives an unusable FILE record size"},
    {"UnreadableMftAndMirror",
     [](MemoryDevice& d, const CNTFSDBR& boot) {
         // The boot sector gives cluster numbers, hence the product. One bad sector is enough to
         // lose the two-sector record 0 at each place.
         d.AddBadSectors(static_cast<uint64_t>(boot.GetMftLcn()) * boot.GetSectorsPerCluster(), 1);
         d.AddBadSectors(static_cast<uint64_t>(boot.GetMftMirrLcn()) * boot.GetSectorsPerCluster(), 1);
     },
     velta::ParseError::ReadFailure, "neither the $MFT nor its mirror could be read"},
    {"ZeroedMftAndMirror",
     [](MemoryDevice& d, const CNTFSDBR& boot) {
         // 1024 bytes is the whole of record 0; the sectors still read, but hold no record
         // signature.
         std::memset(d.Sector(static_cast<uint64_t>(boot.GetMftLcn()) * boot.GetSectorsPerCluster()), 0, 1024);
         std::memset(d.Sector(static_cast<uint64_t>(boot.GetMftMirrLcn()) * boot.GetSectorsPerCluster()), 0, 1024);
     },
     velta::ParseError::BadSignature, "neither the $MFT nor its mirror could be read"},
};

// The case names become part of the test names, so they must be unique and made of letters, digits
// or underscores.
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
    // Needed besides ok(), which would also hold for a null tree.
    ASSERT_NE(result.value(), nullptr);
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
    // Keyed by bare name without the folder, so among nodes of one name the last collected wins;
    // the names looked up below should occur once in the fixture.
    for (CFileNode* n : nodes) byName[n->GetProperties()->GetName()] = n;
    uint64_t length = 0;
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(ReadSmallFileData(m_device.get(), byName.at("readme.txt"), length, bytes));
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "hello\n");
    // A large file and a folder are both refused with false.
    EXPECT_FALSE(ReadSmallFileData(m_device.get(), byName.at("big.bin"), length, bytes));
    EXPECT_FALSE(ReadSmallFileData(m_device.get(), byName.at("docs"), length, bytes));
}

// These are 1, 8 and 128 sectors per cluster: a 1024-byte FILE record spans two clusters at 512,
// while 64 records share one at 65536.
INSTANTIATE_TEST_SUITE_P(Clusters, VolumeTree, ::testing::Values(512, 4096, 65536),
                         velta::test::ParamName());
