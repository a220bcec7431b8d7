// The file page after a deleted-file scan of a real FAT32 volume: Search files fills a results tab, Locate goes back
// to the file in the Files tab, and the Thumbnail button switches the list and its own caption.
#include <QApplication>
#include <QLineEdit>
#include <QTimer>
#include <set>

#include "WizardTestSupport.h"
#include "engine/model/CFileNode.h"
#include "engine/model/IFileProperties.h"
#include "support/FixtureCache.h"
#include "views/browser/CFileListCtrl.h"
#include "views/search/CSearchFileDlg.h"
#include "wizard/CFileSelectPage.h"

using namespace velta::test;

namespace {

class FilePageSearch : public WizardFrameTest {
protected:
    void SetUp() override {
        std::string why;
        fixture = CachedFixture("make-deleted-files-disks.sh", "fat32", "deleted-files-fat32", why);
        ASSERT_FALSE(fixture.empty()) << why;
        ASSERT_NO_FATAL_FAILURE(StartFrame(fixture + "/fat32.img"));
        Click(Find<QWidget>(&Sheet().ModePage(), 1000));
        ASSERT_GE(Sheet().DeletePage().DeviceView().GetRowCount(), 1);
        Sheet().DeletePage().DeviceView().SelectRow(0);
        Click(SheetItem(CWizardSheet::kNext));
        ASSERT_EQ(Sheet().CurrentIndex(), kPageFileSelect);
    }
    CFileSelectPage& Page() { return Sheet().FilePage(); }
    // Types the name into the dialog that the next click opens and presses Find.
    void SearchFor(const QString& name) {
        QTimer::singleShot(0, [name] {
            auto* dlg = qobject_cast<CSearchFileDlg*>(QApplication::activeModalWidget());
            ASSERT_NE(dlg, nullptr);
            dlg->Basic().findChild<QLineEdit*>()->setText(name);
            dlg->SendCommand(velta::ui::IDOK);
        });
        Click(Page().Button(CFileSelectPage::kSearch));
    }
    std::string fixture;
};

}  // namespace

TEST_F(FilePageSearch, SearchFilesFillsAResultsTabAndLocateFindsTheFileAgain) {
    // Deleted short names lose their first letter on FAT, so files are told apart by their extension.
    const auto extension = [](std::string name) {
        name = name.substr(name.rfind('.') + 1);
        for (char& ch : name) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        return name;
    };
    std::multiset<std::string> deleted;
    for (const auto& row : ReadManifest(fixture + "/fat32.manifest")) deleted.insert(extension(row.at(0)));
    ASSERT_FALSE(deleted.empty());
    SearchFor(QString());
    ASSERT_EQ(Page().Tabs().TabCount(), 2);
    EXPECT_EQ(Page().Tabs().Tab(1).caption, "Search Files (*) ");
    EXPECT_EQ(Page().Tabs().GetSelectedTab(), 1);
    std::multiset<std::string> found;
    for (const CFileNode* n : Page().SearchList().ShownNodes()) found.insert(extension(n->GetProperties()->GetName()));
    EXPECT_EQ(found, deleted) << "the deleted-file tree holds the deleted files";

    // Locate: the result's folder opens in the Files tab with the file selected.
    CFileNode* file = Page().SearchList().ShownNodes().back();
    ASSERT_TRUE(Page().SearchList().SelectFileNode(file));
    Page().SendCommand(CFileSelectPage::kMenuLocate);
    EXPECT_EQ(Page().Tabs().GetSelectedTab(), 0);
    EXPECT_EQ(Page().FileList().GetNodeAt(Page().FileList().GetSelectedIndex()), file);

    // A search that finds nothing says so and keeps the results tab.
    SearchFor(QStringLiteral("no file has a name like this one"));
    EXPECT_EQ(messages.back(), "No files match specific criteria.");
    EXPECT_EQ(Page().Tabs().TabCount(), 2) << "a search that finds nothing leaves the last results";
}

TEST_F(FilePageSearch, TheThumbnailButtonSwitchesTheListAndReadsDetails) {
    CButtonPlus* button = Page().Button(CFileSelectPage::kThumbnail);
    EXPECT_EQ(button->text(), QStringLiteral("Thumbnail"));
    Click(button);
    EXPECT_EQ(Page().FileList().Mode(), 2);
    EXPECT_TRUE(Page().FileList().Thumbnails().isVisible());
    EXPECT_EQ(button->text(), QStringLiteral("Details"));
    EXPECT_EQ(Page().SearchList().Mode(), 1) << "the results list is not affected";
    Click(button);
    EXPECT_EQ(Page().FileList().Mode(), 1);
    EXPECT_EQ(button->text(), QStringLiteral("Thumbnail"));
}
