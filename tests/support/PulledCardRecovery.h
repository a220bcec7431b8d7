// The pulled-card fixture (make-pulled-card.sh) recovered through a device whose disk is pulled out once the card's
// big file was read: the deleted files' tree, their recovery, and what the recovery must have written.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

#include "FixtureCache.h"
#include "TestSupport.h"
#include "engine/model/CFileNode.h"
#include "engine/volume/FileSystemOpeners.h"
#include "engine/writer/RecoveredFileWriter.h"

namespace velta::test {

struct PulledCard {
    std::string folder;                         // card.img and its manifest; empty when the fixture was not built
    std::map<std::string, std::string> shaOf;   // path on the card -> sha256
    uint64_t bigFileEnds = 0;                   // the last sector of Middle/big.bin
};

inline PulledCard LoadPulledCard(std::string& why) {
    PulledCard card;
    card.folder = CachedFixture("make-pulled-card.sh", "", "pulled-card", why);
    if (card.folder.empty()) return card;
    // The deleted files in the order the recovery walks them: four pictures, the big file, four pictures.
    for (const auto& row : ReadManifest(card.folder + "/manifest")) {
        card.shaOf[row[2]] = row[3];
        if (row[2] == "Middle/big.bin") card.bigFileEnds = std::stoull(row[4]) + (std::stoull(row[1]) + 511) / 512 - 1;
    }
    return card;
}

// Every deleted file of the card on reader, recovered into out; the run ends as one whose device went.
inline void RecoverPulledCard(IStorageDevice& reader, const std::string& out, RecoverTreeJob& job) {
    const FileSystemOpener& opener = FileSystemOpenerOf(FileSystemFamily::kFat);
    QuickTreeBuild build = opener.buildQuickTree(opener.treeType(&reader), &reader, nullptr, {});
    ASSERT_NE(build.root, nullptr) << build.failure;
    CFileNode* root = build.root.get();
    static_cast<CFileSystemNode*>(root)->ToggleCheck(root, false);
    EXPECT_EQ(RecoverCheckedTree(nullptr, &reader, job, root, out.c_str(), nullptr), 1);
}

// The files before the disk went are whole, the picture after the big file was in flight, and nothing came after.
inline void ExpectThePulledCardEndedInTheFileAfterTheBigOne(const RecoverTreeJob& job, const PulledCard& card) {
    EXPECT_EQ(job.filesRecovered.load(), 5);
    EXPECT_EQ(job.filesFailed.load(), 1) << "the file being written when the disk went";
    const std::map<std::string, std::string> written = Sha256Tree(job.createdFolder);
    EXPECT_EQ(written.size(), 6u) << "a file is written after the one in flight";
    std::multiset<std::string> whole;
    for (const auto& [path, sha] : written) whole.insert(sha);
    for (const char* path : {"Before/a1.jpg", "Before/a2.jpg", "Before/a3.jpg", "Before/a4.jpg", "Middle/big.bin"}) {
        EXPECT_EQ(whole.count(card.shaOf.at(path)), 1u) << path << " is not whole";
    }
}

}  // namespace velta::test
