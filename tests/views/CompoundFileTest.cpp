// The compound-document probe over files written by gsf: root-level Word and Excel streams are found, the same
// names inside a sub-storage are not, and ZIP documents, cut and damaged files answer no without a crash.
#include <gtest/gtest.h>

#include <algorithm>

#include "support/TestSupport.h"
#include "views/preview/CompoundFile.h"
#include "views/preview/DocumentProbes.h"

using namespace velta::test;
using namespace velta::views;

namespace {

class CompoundFiles : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(ToolsInstalled({"gsf", "zip"}));
        dir = ScratchDir("compound-files");
    }
    // A compound file named out holding the given files and folders of the scratch folder.
    std::string Ole(const std::string& out, const std::string& members) {
        const int rc = RunShell("cd '" + dir + "' && gsf createole " + out + " " + members + " >/dev/null 2>&1");
        EXPECT_EQ(rc, 0) << "gsf createole " << out;
        return dir + "/" + out;
    }
    void Put(const std::string& name, const std::string& bytes) { WriteFileBytes(dir + "/" + name, bytes); }
    std::string dir;
};

TEST_F(CompoundFiles, RootStreamsAreFoundAndSubStoragesAreNot) {
    Put("WorkBook", std::string(5000, 'w'));  // past the 4096-byte mini-stream cutoff, in regular sectors
    Put("WordDocument", "word");
    Put("Book", "book");
    Put("Other", "other");
    RunShell("mkdir -p '" + dir + "/src' && cp '" + dir + "/WorkBook' '" + dir + "/WordDocument' '" + dir + "/src/'");
    struct Case {
        std::string file;
        std::string members;
        bool office;
    };
    const Case cases[] = {
        {"workbook.xls", "WorkBook", true},
        {"word.doc", "WordDocument", true},
        {"book.xls", "Book", true},
        {"other.ole", "Other", false},
        {"nested.ole", "src Other", false},
    };
    for (const Case& c : cases) {
        const std::string path = Ole(c.file, c.members);
        EXPECT_EQ(IsOfficeCompoundFile(path), c.office) << c.file;
        EXPECT_TRUE(IsCompoundFile(path)) << c.file;
    }
    // The nested file lists its storage at the root and nothing of what is inside it.
    const std::string nested = ReadFileBytes(dir + "/nested.ole");
    const auto entries = ReadCompoundRootEntries(reinterpret_cast<const uint8_t*>(nested.data()), nested.size());
    ASSERT_TRUE(entries.has_value());
    ASSERT_EQ(entries->size(), 2u);
    std::vector<std::string> names;
    for (const auto& e : *entries) names.push_back(e.name + (e.type == 1 ? "/" : ""));
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"Other", "src/"}));
}

TEST_F(CompoundFiles, ZipDocumentsAndDamagedFilesAreNoOfficeDocuments) {
    Put("WorkBook", std::string(9000, 'x'));
    const std::string good = Ole("good.xls", "WorkBook");
    ASSERT_TRUE(IsOfficeCompoundFile(good));
    RunShell("cd '" + dir + "' && mkdir -p word && echo '<w/>' > word/document.xml && zip -qr doc.docx word");
    EXPECT_FALSE(IsOfficeCompoundFile(dir + "/doc.docx"));
    EXPECT_FALSE(IsCompoundFile(dir + "/doc.docx"));
    EXPECT_FALSE(IsOfficeCompoundFile(dir + "/missing.xls"));

    const std::string bytes = ReadFileBytes(good);
    // Cut at every sector edge and inside the header: never a crash, and a cut before the directory answers no.
    for (size_t cut : {size_t{0}, size_t{8}, size_t{300}, size_t{512}, size_t{1024}, bytes.size() / 2}) {
        WriteFileBytes(dir + "/cut.xls", bytes.substr(0, cut));
        EXPECT_FALSE(IsOfficeCompoundFile(dir + "/cut.xls")) << "cut at " << cut;
    }
    // A flipped signature byte or sector shift is no compound document at all.
    for (size_t at : {size_t{0}, size_t{7}, size_t{0x1E}}) {
        std::string damaged = bytes;
        damaged[at] = static_cast<char>(damaged[at] ^ 0x5A);
        EXPECT_FALSE(ReadCompoundRootEntries(reinterpret_cast<const uint8_t*>(damaged.data()), damaged.size()).has_value()) << at;
    }
    // Every byte of the header and of the directory's first sector flipped in turn: whatever the answer, no crash.
    const uint32_t dirSector = static_cast<uint8_t>(bytes[0x30]) | (static_cast<uint8_t>(bytes[0x31]) << 8);
    const size_t dirAt = (size_t{dirSector} + 1) * 512;
    ASSERT_LT(dirAt + 512, bytes.size());
    for (size_t at : {size_t{0}, dirAt}) {
        for (size_t i = 0; i < 512; ++i) {
            std::string damaged = bytes;
            damaged[at + i] = static_cast<char>(~damaged[at + i]);
            (void)ReadCompoundRootEntries(reinterpret_cast<const uint8_t*>(damaged.data()), damaged.size());
        }
    }
}

TEST_F(CompoundFiles, LoopsInTheDirectoryTreeAndChainEndTheWalk) {
    Put("WorkBook", "w");
    Put("Other", "o");
    std::string bytes = ReadFileBytes(Ole("two.xls", "WorkBook Other"));
    const uint32_t dirSector = static_cast<uint8_t>(bytes[0x30]) | (static_cast<uint8_t>(bytes[0x31]) << 8);
    const size_t dirAt = (size_t{dirSector} + 1) * 512;
    // The root's child points back at the root: a cycle.
    std::string cycle = bytes;
    cycle[dirAt + 0x4C] = 0;
    cycle[dirAt + 0x4D] = cycle[dirAt + 0x4E] = cycle[dirAt + 0x4F] = 0;
    EXPECT_FALSE(ReadCompoundRootEntries(reinterpret_cast<const uint8_t*>(cycle.data()), cycle.size()).has_value());
    // The directory's first sector made its own successor in the allocation table: a chain loop.
    const uint32_t fatSector = static_cast<uint8_t>(bytes[0x4C]) | (static_cast<uint8_t>(bytes[0x4D]) << 8);
    std::string loop = bytes;
    const size_t entry = (size_t{fatSector} + 1) * 512 + 4 * dirSector;
    loop[entry] = static_cast<char>(dirSector & 0xFF);
    loop[entry + 1] = static_cast<char>(dirSector >> 8);
    loop[entry + 2] = loop[entry + 3] = 0;
    EXPECT_FALSE(ReadCompoundRootEntries(reinterpret_cast<const uint8_t*>(loop.data()), loop.size()).has_value());
}

}  // namespace
