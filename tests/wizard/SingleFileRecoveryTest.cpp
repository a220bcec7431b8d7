// One file copied out of the file page after a deleted-file scan of a real FAT32 volume: it gets the mode of every
// recovered file, 0666 less the umask, and nothing is left beside it.
#include <filesystem>
#include <sys/stat.h>

#include "WizardTestSupport.h"
#include "engine/model/CFileNode.h"
#include "engine/model/IFileProperties.h"
#include "support/FixtureCache.h"
#include "wizard/CFileSelectController.h"
#include "wizard/CFileSelectPage.h"
#include "wizard/SingleFileRecovery.h"

using namespace velta::test;
namespace fs = std::filesystem;

namespace {

CFileNode* FirstFile(CFileNode* top) {
    for (CFileNode* c = top != nullptr ? top->GetFirstChild() : nullptr; c != nullptr; c = c->GetNextSibling()) {
        if (!c->IsDirectory() && c->GetProperties() != nullptr && c->GetProperties()->GetFileSize() > 0) return c;
        if (CFileNode* below = FirstFile(c)) return below;
    }
    return nullptr;
}

class SingleFileRecovery : public WizardFrameTest {
protected:
    void SetUp() override {
        std::string why;
        const std::string fixture = CachedFixture("make-deleted-files-disks.sh", "fat32", "deleted-files-fat32", why);
        ASSERT_FALSE(fixture.empty()) << why;
        ASSERT_NO_FATAL_FAILURE(StartFrame(fixture + "/fat32.img"));
        ASSERT_NO_FATAL_FAILURE(ScanFirstVolumeForDeletedFiles());
    }
};

}  // namespace

TEST_F(SingleFileRecovery, AFileRecoveredOnItsOwnGetsTheModeOfEveryRecoveredFileNotAPrivateOne) {
    CFileNode* file = FirstFile(Sheet().FilePage().Root());
    ASSERT_NE(file, nullptr);
    IStorageDevice* device = CFileSelectController::GetInstance()->GetSelectedStorageDevice();
    for (const mode_t umask : {mode_t{002}, mode_t{027}}) {
        SCOPED_TRACE(umask);
        const std::string out = folder + "/out-" + std::to_string(umask);
        fs::create_directories(out);
        const mode_t before = ::umask(umask);
        const bool copied = CopyFileToChosenPath(frame.get(), device, file, out + "/recovered.bin");
        ::umask(before);
        ASSERT_TRUE(copied);
        struct stat st{};
        ASSERT_EQ(::stat((out + "/recovered.bin").c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0666u & ~umask);
        EXPECT_EQ(st.st_size, file->GetProperties()->GetFileSize());
        size_t entries = 0;
        for ([[maybe_unused]] const auto& e : fs::directory_iterator(out)) ++entries;
        EXPECT_EQ(entries, 1u) << "no partial file is left beside it";
    }
}
