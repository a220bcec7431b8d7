// The NTFS structure readers on volumes made by mkntfs and filled through ntfs-3g, checked against ntfsinfo.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <regex>
#include <set>
#include <sstream>
#include <vector>

#include "engine/ntfs/CNTFSDBR.h"
#include "engine/ntfs/FileRecordView.h"
#include "engine/ntfs/IndexBuffers.h"
#include "engine/ntfs/MultiRecordFile.h"
#include "engine/ntfs/NtfsAttributes.h"
#include "engine/ntfs/NtfsFixup.h"
#include "storage/device/CImageFileDevice.h"
#include "support/FixtureCache.h"
#include "support/TestSupport.h"
#include "support/ParamName.h"

using velta::test::RunShell;

namespace {

// The state shared by the tests. RecordSector needs spc and mftRuns, so it can be used once SetUp
// has read the boot sector and record 0. The image holds a bare volume, hence the volume start of
// 0, and records are taken as two sectors.
struct Volume {
    std::unique_ptr<CImageFileDevice> device;
    CNTFSDBR boot;
    NTFSRunList mftRuns;
    uint32_t spc = 0;
    std::string path;

    int64_t RecordSector(int64_t number) const { return RecordNumberToSector(number, spc, 0, mftRuns, 2); }
    // Returns the record as stored, without the fix-up. Failures are noted with EXPECT because
    // ASSERT cannot be used in a function that returns a value; the caller then gets a buffer of
    // zeros and has to check that it is valid.
    std::vector<uint8_t> Record(int64_t number) {
        std::vector<uint8_t> r(1024);
        const int64_t sector = RecordSector(number);
        EXPECT_GE(sector, 0) << number;
        if (sector >= 0) {
            EXPECT_TRUE(device->ReadSectors(r.data(), static_cast<uint64_t>(sector), 2));
        }
        return r;
    }
};

// Record numbers by path ("dir/name", folders too) from ntfsls.
std::map<std::string, int64_t> ListRecords(const std::string& image) {
    std::string out;
    // Error output is dropped and the exit code is not looked at, so a failed run shows up as an
    // empty map. The size check in SetUp catches that.
    RunShell("ntfsls -R -a -i '" + image + "' 2>/dev/null", &out);
    std::map<std::string, int64_t> records;
    std::istringstream in(out);
    std::string line, dir;
    const std::regex entry(R"(^\s*(\d+)\s+(.+)$)");
    std::smatch m;
    while (std::getline(in, line)) {
        // A line ending in a colon opens a folder, and the entries after it belong there. "/docs:"
        // gives the prefix "docs/" and "/:" gives an empty one, so "readme.txt" in docs gets the
        // key "docs/readme.txt".
        if (!line.empty() && line.back() == ':') {
            dir = line.substr(0, line.size() - 1);
            if (dir == "/") dir.clear();
            else dir = dir.substr(1) + "/";
        } else if (std::regex_match(line, m, entry) && m[2] != "." && m[2] != "..") {
            records[dir + m[2].str()] = std::stoll(m[1]);
        }
    }
    return records;
}

// One 0x80 attribute as the tool prints it. A file's data can be split over several of these, and
// the size is compared just for the one whose lowestVcn is 0.
struct OracleExtent {
    int64_t lowestVcn = 0;
    int64_t dataSize = 0;
    std::vector<NTFSRun> runs;
};

// The unnamed non-resident $DATA attributes stored in the record itself, as ntfsinfo dumps them.
std::vector<OracleExtent> OracleDataExtents(const std::string& image, int64_t record) {
    std::string out;
    RunShell("ntfsinfo -i " + std::to_string(record) + " -v '" + image + "' 2>/dev/null", &out);
    std::vector<OracleExtent> extents;
    std::istringstream in(out);
    std::string line;
    bool inData = false, inRuns = false, named = false, resident = false;
    OracleExtent cur;
    // The dump has no line that ends an attribute, so one is stored when the next begins. The
    // flags and cur are reset each time, or the name or runs of one attribute would carry over
    // into the next.
    auto flush = [&] {
        if (inData && !named && !resident) extents.push_back(cur);
        inData = inRuns = named = resident = false;
        cur = OracleExtent{};
    };
    // The trailing space keeps record 7 from matching "record 70". Attributes kept in extension
    // records carry another number and are left out, as CollectDataRuns is given the bytes of a
    // single record.
    const std::string own = "from mft record " + std::to_string(record) + " ";
    std::smatch m;
    while (std::getline(in, line)) {
        if (line.rfind("Dumping attribute", 0) == 0) {
            flush();
            inData = line.find("$DATA") != std::string::npos && line.find(own) != std::string::npos;
        } else if (!inData) {
            continue;
        } else if (line.find("Name length:") != std::string::npos) {
            named = line.find(" 0 (0x0)") == std::string::npos;
        } else if (line.find("Resident:") != std::string::npos) {
            resident = line.find("Yes") != std::string::npos;
        } else if (std::regex_search(line, m, std::regex(R"(Lowest VCN\s+(\d+))"))) {
            cur.lowestVcn = std::stoll(m[1]);
        } else if (std::regex_search(line, m, std::regex(R"(Data size:\s+(\d+))"))) {
            cur.dataSize = std::stoll(m[1]);
        } else if (line.find("Runlist:") != std::string::npos) {
            inRuns = true;
        } else if (inRuns && std::regex_search(line, m, std::regex(R"(^\s+(0x[0-9a-f]+)\s+(<HOLE>|0x[0-9a-f]+)\s+(0x[0-9a-f]+))"))) {
            // The columns are VCN, LCN and length in hexadecimal. A hole becomes -1, the mark that
            // NTFSRunList uses, so the runs can be compared field by field.
            NTFSRun run;
            run.vcn = std::stoll(m[1], nullptr, 16);
            run.lcn = m[2] == "<HOLE>" ? -1 : std::stoll(m[2], nullptr, 16);
            run.length = std::stoll(m[3], nullptr, 16);
            cur.runs.push_back(run);
        }
    }
    // The last attribute has no following header line to trigger the store.
    flush();
    return extents;
}

// The parameter is the cluster size in bytes. Each test gets a volume of that size, opened and
// with its MFT map loaded.
class NtfsVolume : public ::testing::TestWithParam<int> {
protected:
    // The order matters: the boot sector gives the cluster size and the MFT's first cluster,
    // record 0 gives the MFT's runs, and only with those can other records be found by number.
    void SetUp() override {
        ASSERT_TRUE(velta::test::ToolsInstalled({"ntfsls", "ntfsinfo"}));
        std::string why;
        const std::string cluster = std::to_string(GetParam());
        m_vol.path = velta::test::CachedFixture("make-ntfs-volume.sh", cluster, "ntfs-" + cluster + ".img", why);
        // A fixture that cannot be made skips the test with its reason, while missing ntfs tools
        // fail it.
        if (m_vol.path.empty()) GTEST_SKIP() << why;
        m_vol.device = std::make_unique<CImageFileDevice>(m_vol.path.c_str());
        ASSERT_TRUE(m_vol.device->Open());
        uint8_t sector[512];
        ASSERT_TRUE(m_vol.device->ReadSectors(sector, 0, 1));
        ASSERT_TRUE(m_vol.boot.Assign(sector));
        ASSERT_TRUE(m_vol.boot.HasUsableFileRecordSize());
        m_vol.spc = m_vol.boot.GetSectorsPerCluster();
        EXPECT_EQ(m_vol.spc * 512, static_cast<uint32_t>(GetParam()));
        std::vector<uint8_t> mft(1024);
        // Record 0 is read straight from the boot sector's cluster number, since Record needs the
        // runs that are still to be taken from it.
        ASSERT_TRUE(m_vol.device->ReadSectors(mft.data(), static_cast<uint64_t>(m_vol.boot.GetMftLcn()) * m_vol.spc, 2));
        const FileRecordView view(mft.data(), mft.size(), false);
        ASSERT_TRUE(IsNamedSystemFile(view, u"$MFT"));
        ASSERT_TRUE(CollectDataRuns(view.Data(), view.Length(), m_vol.mftRuns, true, nullptr));
        m_records = ListRecords(m_vol.path);
        // Guards against a listing that failed or was not understood: with an empty map the loop
        // over all records would check nothing.
        ASSERT_GT(m_records.size(), 100u);
    }
    Volume m_vol;
    std::map<std::string, int64_t> m_records;
};

}  // namespace

TEST_P(NtfsVolume, DataRunsAndSizesEqualNtfsinfo) {
    // Hard links give many paths for one record number. The set makes each record be checked, and
    // ntfsinfo be started, once.
    std::set<int64_t> numbers;
    for (const auto& [path, number] : m_records) numbers.insert(number);
    int nonResident = 0;
    for (int64_t number : numbers) {
        std::vector<uint8_t> r = m_vol.Record(number);
        const FileRecordView view(r.data(), r.size(), false);
        ASSERT_TRUE(view.IsValid()) << number;
        const std::vector<OracleExtent> expected = OracleDataExtents(m_vol.path, number);
        NTFSRunList runs;
        int64_t size = -1;
        // The result is kept and not asserted yet, because whether runs should be found is known
        // only from the tool's answer.
        const bool collected = CollectDataRuns(view.Data(), view.Length(), runs, true, &size);
        if (expected.empty()) continue;  // resident, or no data in this record
        ASSERT_TRUE(collected) << number;
        ++nonResident;
        std::vector<NTFSRun> want;
        // CollectDataRuns puts the runs of all the record's extents in one list, so the expected
        // extents are joined in the same way. The size is compared for the extent that starts at
        // VCN 0, since later ones do not carry the file's size.
        for (const OracleExtent& e : expected) {
            want.insert(want.end(), e.runs.begin(), e.runs.end());
            if (e.lowestVcn == 0) {
                EXPECT_EQ(size, e.dataSize) << number;
            }
        }
        ASSERT_EQ(runs.Count(), want.size()) << number;
        for (size_t i = 0; i < want.size(); ++i) {
            EXPECT_EQ(runs.Runs()[i].vcn, want[i].vcn) << number << " run " << i;
            EXPECT_EQ(runs.Runs()[i].lcn, want[i].lcn) << number << " run " << i;
            EXPECT_EQ(runs.Runs()[i].length, want[i].length) << number << " run " << i;
        }
    }
    // Without a lower limit the test would pass even if the tool's output were never recognised
    // and every record took the continue above.
    EXPECT_GE(nonResident, 4);  // big.bin, sparse.bin, target.dat, the compressed file, metadata files
}

// The file has so many names that they do not fit in one 1024-byte record, so some lie in
// extension records. MultiRecordFile has to present the base and extension records as one list of
// attributes.
TEST_P(NtfsVolume, ExtensionRecordsHoldTheHardLinkNames) {
    const int64_t number = m_records.at("links/target.dat");
    std::vector<uint8_t> r = m_vol.Record(number);
    const int64_t sector = m_vol.RecordSector(number);
    const std::vector<ExtensionRecordRef> refs =
        ResolveExtensionRecords(r.data(), r.size(), sector, m_vol.spc, 0, m_vol.device.get(), m_vol.mftRuns, 2);
    ASSERT_FALSE(refs.empty());
    MultiRecordFile file(r.data(), r.size(), sector, m_vol.device.get(), &refs);
    ASSERT_TRUE(file.IsValid());
    std::set<std::u16string> names;
    int64_t extensionSector = -1;
    // The index runs over all the records together, and an empty result ends the search. The bound
    // of 100 is well above the 41 names and keeps a search that never ends from hanging the test.
    for (int n = 0; n < 100; ++n) {
        int64_t at = -1;
        const AttributeRef a = file.FindAttribute(0x30, n, nullptr, &at);
        if (!a) break;
        names.insert(a.FileName());
        // FindAttribute reports the sector of the record that holds the attribute. One that
        // differs from the base record's shows that a name really came from an extension.
        if (at != sector) extensionSector = at;
    }
    EXPECT_EQ(names.size(), 41u);
    EXPECT_TRUE(names.count(u"target.dat"));
    EXPECT_NE(extensionSector, -1);
    NTFSRunList runs;
    int64_t size = 0;
    const AttributeRef data = file.FindAttribute(0x80, 0);
    ASSERT_TRUE(data);
    GetDataExtentRuns(data, size, size, runs);
    // The runs cover 5000 bytes rounded up to whole clusters: 10 * 512 = 5120, 2 * 4096 = 8192, or
    // one cluster of 65536.
    EXPECT_EQ(runs.GetTotalClusters() * m_vol.spc * 512, (5000 + GetParam() - 1) / GetParam() * GetParam());
}

TEST_P(NtfsVolume, LabelIndexesAndTornRecords) {
    // Record 3 is $Volume, which holds the label.
    std::vector<uint8_t> volume = m_vol.Record(3);
    std::string label;
    ASSERT_TRUE(ReadVolumeLabel(volume.data(), label));
    EXPECT_EQ(label, "VeltaFix");

    const int64_t many = m_records.at("many");
    std::vector<uint8_t> r = m_vol.Record(many);
    ASSERT_TRUE(HasIndexAllocation(r.data(), r.size()));
    const FileRecordView view(r.data(), r.size(), true);
    NTFSRunList indexRuns;
    ASSERT_TRUE(DecodeAttributeRuns(view.Find(0xA0, 0), indexRuns));
    ASSERT_FALSE(indexRuns.IsEmpty());
    std::vector<uint8_t> indx(4096);
    // VCN 0 holds the first index buffer whatever the cluster size. The buffer is 4096 bytes, so
    // eight sectors are read: eight clusters at 512 bytes, or a sixteenth of one at 65536.
    ASSERT_TRUE(m_vol.device->ReadSectors(indx.data(), static_cast<uint64_t>(indexRuns.VcnToLcn(0)) * m_vol.spc, 8));
    EXPECT_TRUE(ValidateIndxBuffer(indx.data(), indx.size()));
    // The parent named by the folder's entries must be the folder's own record number, which ties
    // an index buffer found on disk to its folder.
    EXPECT_EQ(GetIndxFirstParent(indx.data(), indx.size()), many);
    EXPECT_NE(EstimateSectorsPerClusterFromAttribute(view.Find(0xA0, 0)), 0);

    // This folder is small enough to keep its entries in the index root, so its number is
    // recovered from attribute 0x90 without an index buffer.
    const int64_t docs = m_records.at("docs");
    std::vector<uint8_t> d = m_vol.Record(docs);
    const FileRecordView docsView(d.data(), d.size(), false);
    EXPECT_EQ(GetIndexRootParent(docsView.Find(0x90, 0)), docs);
    std::vector<uint8_t> root = m_vol.Record(5);
    const FileRecordView rootView(root.data(), root.size(), false);
    EXPECT_EQ(GetSystemFileIndex(rootView), 5);

    // A torn second sector: still a valid record, read without the fix-up.
    std::vector<uint8_t> torn = m_vol.Record(m_records.at("docs/readme.txt"));
    // Flipping all the bits guarantees a byte different from the stored one, whatever the sequence
    // number is.
    torn[1022] ^= 0xFF;
    EXPECT_FALSE(VerifyUpdateSequence(torn.data(), torn.size()));
    EXPECT_TRUE(IsValidFileRecord(torn.data(), torn.size()));
}

// The sizes give 1, 8 and 128 sectors per cluster, from the smallest to the largest the boot
// sector check accepts. They cover a record spread over two clusters as well as many records in
// one.
INSTANTIATE_TEST_SUITE_P(Clusters, NtfsVolume, ::testing::Values(512, 4096, 65536),
                         velta::test::ParamName());
