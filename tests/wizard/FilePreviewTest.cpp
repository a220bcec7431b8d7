// The file page's Preview end to end on the offscreen platform over a scanned image: a deleted text, photo, RTF
// letter and Word document each go to their own viewer through the preview loading, the temporary file goes
// when the viewer closes, and the refusals are shown.
#include <QApplication>
#include <QTimer>

#include "WizardTestSupport.h"
#include "engine/model/CFileNode.h"
#include "engine/model/IFileProperties.h"
#include "platform/AsciiCase.h"
#include "views/browser/CFileListCtrl.h"
#include "views/browser/CListCtrlPlus.h"
#include "views/preview/CFilePreViewDlg.h"
#include "views/preview/CRtfPreviewerDlg.h"
#include "views/preview/CTempPathNameSignle.h"

using namespace velta::test;

namespace {

// What the viewer showed when it came up; the test closes it as the user would.
struct Seen {
    std::string kind;
    std::string title;
    int tab = -1;
    std::string text;
    std::set<std::string> tempFiles;
};

class FilePreview : public WizardFrameTest {
protected:
    void Start() {
        std::string why;
        fixture = CachedFixture("make-preview-disk.sh", "", "preview-disk", why);
        ASSERT_FALSE(fixture.empty()) << why;
        StartFrame(fixture + "/preview.img");
        ASSERT_FALSE(HasFailure());
        Click(Find<QWidget>(&Sheet().ModePage(), 1000));
        ASSERT_EQ(Sheet().CurrentIndex(), kPageDeletePartitionSelect);
        Sheet().DeletePage().DeviceView().SelectRow(0);
        Click(SheetItem(CWizardSheet::kNext));
        ASSERT_EQ(Sheet().CurrentIndex(), kPageFileSelect);
    }
    CFileListCtrl& List() { return Sheet().FilePage().FileList(); }
    bool Select(const std::string& suffix) {
        for (CFileNode* node : List().ShownNodes()) {
            const std::string name = node->GetProperties()->GetName();
            if (name.size() >= suffix.size() &&
                velta::EqualsIgnoringAsciiCase(std::string_view(name).substr(name.size() - suffix.size()), suffix)) {
                return List().SelectFileNode(node);
            }
        }
        std::string names;
        for (CFileNode* node : List().ShownNodes()) names += std::string(" ") + node->GetProperties()->GetName();
        ADD_FAILURE() << "no listed file ends in " << suffix << ":" << names;
        return false;
    }
    // Runs the command while a timer looks at, and then closes, whichever viewer opens.
    Seen Preview(const std::function<void()>& command) {
        Seen seen;
        QTimer watch;
        QObject::connect(&watch, &QTimer::timeout, [&] {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                if (!w->isVisible()) continue;
                if (auto* p = qobject_cast<CFilePreViewDlg*>(w)) {
                    seen = {"preview", p->windowTitle().toStdString(), p->SelectedTab(), p->TextView().toPlainText().toStdString(),
                            CTempPathNameSignle::GetInstance()->Outstanding()};
                    p->SysCommand(0xF060);
                } else if (auto* r = qobject_cast<CRtfPreviewerDlg*>(w)) {
                    seen = {"rtf", r->windowTitle().toStdString(), -1, r->RichEdit().toPlainText().toStdString(),
                            CTempPathNameSignle::GetInstance()->Outstanding()};
                    r->EndDialog(velta::ui::IDCANCEL);
                }
            }
        });
        watch.start(20);
        command();
        return seen;
    }
    Seen PreviewButton() {
        return Preview([this] { Click(Find<QWidget>(&Sheet().FilePage(), CFileSelectPage::kPreview)); });
    }
    std::string fixture;
};

TEST_F(FilePreview, EachFileOpensInItsViewerAndItsTemporaryFileGoes) {
    Start();
    ASSERT_TRUE(Select(".txt"));
    Seen text = PreviewButton();
    EXPECT_EQ(text.kind, "preview");
    EXPECT_EQ(text.tab, CFilePreViewDlg::kTabText);
    EXPECT_NE(text.title.find("TXT - File Preview"), std::string::npos) << text.title;
    EXPECT_EQ(text.text.rfind("Line 0000 of the previewed note", 0), 0u) << text.text.substr(0, 80);
    EXPECT_TRUE(text.tempFiles.empty()) << "read into memory: no file is made for a preview";
    EXPECT_TRUE(CTempPathNameSignle::GetInstance()->Outstanding().empty());

    // A double click on the photo opens it on the Image tab.
    ASSERT_TRUE(Select(".jpg"));
    Seen photo = Preview([this] {
        QWidget* viewport = List().List().viewport();
        const QRect row = List().List().visualRect(List().List().currentIndex());
        QTest::mouseDClick(viewport, Qt::LeftButton, Qt::NoModifier, row.center());
    });
    EXPECT_EQ(photo.kind, "preview");
    EXPECT_EQ(photo.tab, CFilePreViewDlg::kTabImage);

    ASSERT_TRUE(Select(".rtf"));
    Seen letter = PreviewButton();
    EXPECT_EQ(letter.kind, "rtf");
    EXPECT_NE(letter.text.find("Dear reader,"), std::string::npos);
    EXPECT_NE(letter.text.find("caf\u00e9 and \u20ac keep"), std::string::npos);

    // A real Word document goes to the outside viewer, which is not installed here: nothing opens, nothing is said.
    messages.clear();
    ASSERT_TRUE(Select("t.doc"));
    Seen word = PreviewButton();
    EXPECT_EQ(word.kind, "");
    EXPECT_TRUE(messages.empty());
    EXPECT_TRUE(CTempPathNameSignle::GetInstance()->Outstanding().empty());

    // A cut JPEG opens on Text, the picture tab holding the warning.
    ASSERT_TRUE(Select("n.jpg"));
    Seen broken = PreviewButton();
    EXPECT_EQ(broken.kind, "preview");
    EXPECT_EQ(broken.tab, CFilePreViewDlg::kTabText);
}

TEST_F(FilePreview, WithoutASelectedFileThePageSaysSo) {
    Start();
    List().List().clearSelection();
    messages.clear();
    Seen none = PreviewButton();
    EXPECT_EQ(none.kind, "");
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], "Please select a file to preview!");
    // The list's right-click Preview takes the same way.
    ASSERT_TRUE(Select(".txt"));
    Seen menu = Preview([this] { Sheet().FilePage().SendCommand(CFileSelectPage::kMenuPreview); });
    EXPECT_EQ(menu.kind, "preview");
}

}  // namespace
