// The seams to the desktop: message boxes answered from the hook, file filters, the checked Save As, and the web
// addresses a link may open.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QTimer>
#include <vector>

#include "platform/ui/Seams.h"
#include "support/TestSupport.h"

using namespace velta::ui;

TEST(Seams, MessageBoxesAnswerFromTheHook) {
    std::vector<MessageBoxRequest> seen;
    SetMessageBoxHook([&](const MessageBoxRequest& r) {
        seen.push_back(r);
        return r.buttons == MB_YESNO ? IDNO : 1;
    });
    EXPECT_EQ(StandardMessageBox(nullptr, "No files found!", "Find", MB_YESNO | MB_ICONQUESTION), IDNO);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].text, "No files found!");
    EXPECT_EQ(seen[0].icon, static_cast<int>(MB_ICONQUESTION));
    EXPECT_EQ(ScriptedMessageBoxAnswer({2, 1, "", "x"}).value_or(-1), 1);
    SetMessageBoxHook(nullptr);
    EXPECT_FALSE(ScriptedMessageBoxAnswer({2, 1, "", "x"}).has_value());
}

TEST(Seams, FileFiltersAndWebAddresses) {
    EXPECT_EQ(QtFileFilter("Morun Data Recovery ImageFile(*.edi)|*.edi||"), "Morun Data Recovery ImageFile (*.edi)");
    EXPECT_EQ(QtFileFilter("Images|*.png;*.jpg|All(*.*)|*.*||"), "Images (*.png *.jpg);;All (*.*)");
    EXPECT_EQ(QtFileFilter("Recovery Data File(*.rdf)||"), "Recovery Data File (*.rdf)") << "the pattern from the label";
    struct Case {
        const char* url;
        bool ok;
    };
    const Case cases[] = {
        {"https://www.example.com/download", true}, {"http://example.com", true},
        {"file:///etc/passwd", false},               {"javascript:alert(1)", false},
        {"/usr/bin/xterm", false},                    {"https://", false},
        {"smb://server/share", false},                {"", false},
    };
    for (const Case& c : cases) EXPECT_EQ(IsWebAddress(c.url), c.ok) << c.url;

    // A refused address never reaches the desktop.
    EXPECT_FALSE(GetShell().OpenUrl("file:///bin/sh"));
    EXPECT_EQ(GetShell().ShowHelpTopic(987654), 0);
}

// The Save As of the Qt chooser puts the path to its check first: a refused path never meets the question about
// replacing the file there, and one that passes still does.
TEST(Seams, ACheckedSaveAsRefusesBeforeAskingToReplace) {
    const std::string there = velta::test::ScratchDir("CheckedSaveAs") + "/source.img";
    velta::test::WriteFileBytes(there, "keep");
    for (const bool refuse : {true, false}) {
        SCOPED_TRACE(refuse ? "refused" : "passed");
        std::vector<std::string> checked;
        bool askedToReplace = false;
        // The user names the file and presses Save; a question to replace it is answered Yes.
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (dialog == nullptr) return ADD_FAILURE() << "no Save As box";
            dialog->selectFile(QString::fromStdString(there));
            QTimer::singleShot(0, [&] {
                auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
                if (box == nullptr) return;
                askedToReplace = true;
                box->button(QMessageBox::Yes)->click();
            });
            QMetaObject::invokeMethod(dialog, "accept");
        });
        const std::string chosen = GetFileChooser().SaveFileUnless(nullptr, "", "", "Images(*.img)|*.img||",
                                                                   [&](const std::string& path) {
                                                                       checked.push_back(path);
                                                                       return refuse;
                                                                   });
        QCoreApplication::processEvents();
        EXPECT_EQ(checked, std::vector<std::string>{there});
        EXPECT_EQ(chosen, refuse ? std::string() : there);
        EXPECT_EQ(askedToReplace, !refuse);
    }
    EXPECT_EQ(velta::test::ReadFileBytes(there), "keep");
}
