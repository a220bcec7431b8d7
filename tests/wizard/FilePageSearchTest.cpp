// The file page after a deleted-file scan of a real FAT32 volume: Search files fills a results tab, Locate goes back
// to the file in the Files tab, the Thumbnail button switches the list and its own caption, Find File (button and
// Ctrl+F) selects a file by part of its name, State opens the legend, and the bottom row keeps its controls apart.
#include <QApplication>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>
#include <functional>
#include <set>

#include "WizardTestSupport.h"
#include "engine/model/CFileNode.h"
#include "engine/model/IFileProperties.h"
#include "support/FixtureCache.h"
#include "views/browser/CAttributesStates.h"
#include "views/browser/CFileListCtrl.h"
#include "views/browser/CFileSelectCtrlContainer.h"
#include "views/browser/CFileTreeCtrl.h"
#include "views/browser/CTreeCtrlPlus.h"
#include "views/search/CFindFileDlg.h"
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
        ASSERT_NO_FATAL_FAILURE(ScanFirstVolumeForDeletedFiles());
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
    // Opens the find dialog with open(), types text, presses Find Next once and closes it; the name of the file the
    // list then has selected, empty when no find dialog opened.
    std::string FindOnce(const QString& text, const std::function<void()>& open) {
        std::string found;
        bool opened = false;
        QTimer::singleShot(0, [&] {
            auto* dlg = qobject_cast<CFindFileDlg*>(QApplication::activeModalWidget());
            if (dlg == nullptr) return;
            opened = true;
            dlg->findChild<QLineEdit*>()->setText(text);
            dlg->SendCommand(CFindFileDlg::kFindNext);
            dlg->SendCommand(velta::ui::IDCANCEL);
        });
        open();
        CFileNode* selected = Page().FileList().GetNodeAt(Page().FileList().GetSelectedIndex());
        if (opened && selected != nullptr) found = selected->GetProperties()->GetName();
        for (char& ch : found) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        return opened ? found : std::string();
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

TEST_F(FilePageSearch, FindFileFromItsButtonAndFromCtrlFSelectsAFileByPartOfItsName) {
    // The picture lies in the folder D: the search walks the tree to it.
    const std::string picture = FindOnce(QStringLiteral("pn"), [this] { Click(Page().Button(CFileSelectPage::kFindFile)); });
    EXPECT_TRUE(picture.ends_with(".png")) << picture;
    EXPECT_EQ(Page().Browser().Tree()->SelectedNode()->GetProperties()->GetName(), std::string("D"));

    // Ctrl+F as the user presses it, with the focus in the tree.
    frame->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(frame.get()));
    CTreeCtrlPlus& tree = Page().Browser().Tree()->Tree();
    tree.setFocus();
    const std::string note = FindOnce(QStringLiteral("tx"), [&tree] { QTest::keyClick(&tree, Qt::Key_F, Qt::ControlModifier); });
    EXPECT_TRUE(note.ends_with(".txt")) << (note.empty() ? "Ctrl+F opened no find dialog" : note);
}

TEST_F(FilePageSearch, StateOpensTheLegendWithItsPicture) {
    bool shown = false;
    QTimer::singleShot(0, [&] {
        auto* legend = qobject_cast<CAttributesStates*>(QApplication::activeModalWidget());
        if (legend == nullptr) return;
        const QLabel* picture = legend->ItemAs<QLabel>(CAttributesStates::kPicture);
        shown = picture != nullptr && !picture->pixmap().isNull();
        legend->SendCommand(CAttributesStates::kClose);
    });
    Click(Page().Button(CFileSelectPage::kState));
    EXPECT_TRUE(shown);
}

// At every size: Find File and State shown and enabled, no control of the page over another, and the two totals lines
// clear of the buttons and wide enough for their texts.
TEST_F(FilePageSearch, FindFileAndStateStandInTheBottomRowClearOfEveryOtherControl) {
    Page().SendCommand(CFileSelectPage::kSelectAll);
    ASSERT_NE(Page().SelectionText(), "No file selected");
    QFont totals(QStringLiteral("Arial"));
    totals.setPixelSize(15);
    const QFontMetrics metrics(totals);
    for (const QSize& size : {frame->size(), QSize(1500, 1000), frame->minimumSize()}) {
        frame->resize(size);
        QApplication::processEvents();
        SCOPED_TRACE(Page().width());
        std::vector<std::pair<std::string, QRect>> controls{{"tab strip", Page().Tabs().geometry()}};
        for (int id : {CFileSelectPage::kFindFile, CFileSelectPage::kSearch, CFileSelectPage::kPreview, CFileSelectPage::kThumbnail,
                       CFileSelectPage::kSelectAll, CFileSelectPage::kDeselectAll, CFileSelectPage::kState}) {
            CButtonPlus* button = Page().Button(id);
            ASSERT_TRUE(button->isVisible() && button->isEnabled()) << id;
            EXPECT_TRUE(Page().rect().contains(button->geometry())) << id;
            controls.emplace_back("button " + std::to_string(id), button->geometry());
        }
        for (int id = kBoxAllFile; id <= kBoxVideoOther; ++id) controls.emplace_back("box " + std::to_string(id), Page().Box(id).geometry());
        for (size_t i = 0; i < controls.size(); ++i) {
            for (size_t j = i + 1; j < controls.size(); ++j) {
                EXPECT_FALSE(controls[i].second.intersects(controls[j].second)) << controls[i].first << " over " << controls[j].first;
            }
        }
        const std::pair<QRect, std::string> texts[] = {{Page().TotalTextRect(), Page().TotalText()},
                                                       {Page().SelectionTextRect(), Page().SelectionText()}};
        for (const auto& [rect, text] : texts) {
            EXPECT_TRUE(Page().rect().contains(rect)) << text;
            EXPECT_GE(rect.width(), metrics.horizontalAdvance(QString::fromStdString(text))) << text;
            EXPECT_GE(rect.height(), metrics.height()) << text;
            for (const auto& [name, geometry] : controls) EXPECT_FALSE(rect.intersects(geometry)) << text << " under " << name;
        }
        EXPECT_FALSE(texts[0].first.intersects(texts[1].first));
    }
}
