// One file copied out of the file page after a deleted-file scan of a real FAT32 volume: it gets the mode of every
// recovered file, 0666 less the umask, and nothing is left beside it; the image being read is never its target.
#include <filesystem>
#include <functional>
#include <memory>
#include <sys/stat.h>

#include "WizardTestSupport.h"
#include "engine/model/CFileNode.h"
#include "engine/model/IFileProperties.h"
#include "support/FixtureCache.h"
#include "wizard/CFileSelectController.h"
#include "wizard/CFileSelectPage.h"
#include "wizard/SingleFileRecovery.h"
#include "platform/ui/Resources.h"
#include "platform/ui/Seams.h"
#include "wizard/WizardStrings.h"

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

// Save As as the Qt chooser does it: the check first, then the question about replacing an existing file.
class SaveAsChooser : public velta::ui::IFileChooser {
public:
    std::string OpenFile(QWidget*, const std::string&, const std::string&, const std::string&) override { return {}; }
    std::string SaveFile(QWidget*, const std::string&, const std::string&, const std::string&) override {
        askedToReplaceUnchecked = true;
        return answer;
    }
    std::string SaveFileUnless(QWidget*, const std::string&, const std::string&, const std::string&,
                               const std::function<bool(const std::string&)>& refuse) override {
        if (refuse(answer)) return {};
        askedToReplace = fs::exists(answer);
        return answer;
    }
    std::string BrowseForFolder(QWidget*, const std::string&, const std::string&) override { return {}; }

    std::string answer;
    bool askedToReplace = false, askedToReplaceUnchecked = false;
};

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

namespace {

// The deleted-file scan of a copy of the image, which a failing test may overwrite.
class SingleFileRecoveryOntoItsSource : public WizardFrameTest {
protected:
    void SetUp() override {
        std::string why;
        const std::string fixture = CachedFixture("make-deleted-files-disks.sh", "fat32", "deleted-files-fat32", why);
        ASSERT_FALSE(fixture.empty()) << why;
        dir = ScratchDir("SaveOntoSource");
        image = dir + "/same.img";
        fs::copy_file(fixture + "/fat32.img", image);
        before = Sha256File(image);
        ASSERT_NO_FATAL_FAILURE(StartFrame(image));
        ASSERT_NO_FATAL_FAILURE(ScanFirstVolumeForDeletedFiles());
    }
    void TearDown() override {
        velta::ui::SetFileChooser(nullptr);
        WizardFrameTest::TearDown();
    }
    std::string dir, image, before;
};

}  // namespace

// A user who picks the image being read as the Save As name is told so before any question about replacing it, and
// the image stays as it was; a file the source is not read from is still replaced as the user agreed.
TEST_F(SingleFileRecoveryOntoItsSource, TheImageBeingReadIsRefusedBeforeTheReplaceQuestion) {
    CFileNode* file = FirstFile(Sheet().FilePage().Root());
    ASSERT_NE(file, nullptr);
    auto chooser = std::make_shared<SaveAsChooser>();
    velta::ui::SetFileChooser(chooser);
    const std::string other = dir + "/other.bin";
    WriteFileBytes(other, "old");
    const struct {
        std::string target;
        bool refused;
    } rows[] = {{image, true}, {other, false}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.target);
        messages.clear();
        chooser->answer = row.target;
        chooser->askedToReplace = false;
        CFileSelectController* controller = CFileSelectController::GetInstance();
        RecoverSingleFile(frame.get(), Sheet().FilePage().MessageBox(), file, controller->GetSelectedStorageDevice(),
                          controller->GetSelectedDevice());
        EXPECT_FALSE(chooser->askedToReplaceUnchecked) << "the Save As box asks about replacing only after the check";
        EXPECT_EQ(chooser->askedToReplace, !row.refused);
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages.front(), velta::ui::LoadStr(row.refused ? kStrSaveOverSource : kStrRecoverComplete));
    }
    EXPECT_EQ(Sha256File(image), before) << "the image being read is untouched";
    EXPECT_EQ(static_cast<int64_t>(fs::file_size(other)), file->GetProperties()->GetFileSize());
    size_t entries = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir)) ++entries;
    EXPECT_EQ(entries, 2u) << "no partial file is left beside them";
}
