// The advanced settings dialog and its RAW type tree offscreen: what OK, Cancel and Default leave in the scan
// settings, the RAW page's boxes, the size edit, the tree's three states and its clicks; the Option buttons that
// open it; and what the settings change in a deep scan.
#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QTimer>
#include <QTest>
#include <set>

#include "WizardTestSupport.h"
#include "engine/model/CFileNode.h"
#include "engine/model/CScanSettings.h"
#include "engine/model/IFileProperties.h"
#include "raw/CRAWSearchController.h"
#include "storage/util/ListHelpers.h"
#include "wizard/CAdvanceSettingMasterDlg.h"
#include "wizard/CCompleteRecoveryPartitionDeviceSelectController.h"
#include "wizard/CCompleteRecoveryScanPartitionDeviceSelectController.h"
#include "wizard/CFileSelectController.h"
#include "wizard/DeepScanRuns.h"
#include "wizard/rules/RawFileTypes.h"

using namespace velta::test;
namespace raw = velta::res::advance_setting_raw;

namespace {

// The ids of the tree in table order.
std::vector<uint32_t> TableIds() {
    // Order matters here: OK stores the selection in table order, and the tests compare whole
    // vectors.
    std::vector<uint32_t> ids;
    for (const RawTypeCategory& c : RawTypeCategories())
        for (const RawTypeRow& r : c.rows) ids.push_back(r.id);
    return ids;
}

// What opening the dialog puts into the settings: ids 1 to 84 in ascending order. The tree offers
// only 75 types, so this differs from what OK stores.
std::vector<uint32_t> AllBuiltIn() {
    std::vector<uint32_t> ids;
    for (uint32_t i = 1; i <= 84; ++i) ids.push_back(i);
    return ids;
}

// Finds a type's item by its id, whatever its category. Gives null for an id without a row, and
// the callers pass the result straight on, so they use ids the tree has.
QTreeWidgetItem* TypeItem(CRawFileTypeTreeCtrl& tree, uint32_t id) {
    for (int c = 0; c < tree.topLevelItemCount(); ++c)
        for (int i = 0; i < tree.topLevelItem(c)->childCount(); ++i)
            if (CRawFileTypeTreeCtrl::IdOf(tree.topLevelItem(c)->child(i)) == id) return tree.topLevelItem(c)->child(i);
    return nullptr;
}

// The scan settings are one object shared by the whole process. They are put back to their
// defaults both before and after each test, so neither an earlier test nor a failed one can
// influence the next.
class Settings : public ::testing::Test {
protected:
    void SetUp() override {
        *GetScanSettings() = CScanSettings();
        velta::ui::SetSkinFolderForTests(std::string(VELTA_PROGRAM_DIR) + "/info");
    }
    void TearDown() override {
        *GetScanSettings() = CScanSettings();
        velta::ui::SetSkinFolderForTests("");
    }
    // The dialog made and shown modelessly, as its modal run would show it.
    std::unique_ptr<CAdvanceSettingMasterDlg> Open(int rawOnlyEnabled, bool typeTree = true) {
        auto dlg = std::make_unique<CAdvanceSettingMasterDlg>(rawOnlyEnabled);
        // Has to be set before Create, because opening with the tree enabled already resets the
        // stored selection.
        dlg->SetTypeTreeEnabled(typeTree);
        EXPECT_TRUE(dlg->Create());
        return dlg;
    }
    static QCheckBox* Box(CAdvanceSettingMasterDlg& d, int id) { return d.RawPage().ItemAs<QCheckBox>(id); }
    static QLineEdit* SizeEdit(CAdvanceSettingMasterDlg& d) { return d.RawPage().ItemAs<QLineEdit>(raw::kMaxSize); }
};

TEST_F(Settings, OkAtOnceStoresEveryTreeTypeWithItsCompanionsAndThePagesDefaults) {
    CScanSettings& s = *GetScanSettings();
    // These start at the opposite of the pages' defaults, so a hidden page that failed to store
    // its value would be noticed.
    s.mftFilesOnly = 0;
    s.usePartitionTables = 1;
    s.selectedRawTypes = {40};
    auto dlg = Open(1);
    EXPECT_EQ(s.selectedRawTypes, AllBuiltIn()) << "opening resets the selection to every built-in type";
    dlg->SendCommand(velta::ui::IDOK);

    // The expected list follows the table, with a companion id directly after each type that
    // brings one. Thirteen types add 55 and type 5 adds 57, which makes 75 + 13 + 1 = 89 entries.
    // Duplicates are kept.
    std::vector<uint32_t> expected = TableIds();
    ASSERT_EQ(expected.size(), 75u);
    for (uint32_t id : TableIds()) {
        if (id == 3 || id == 24 || id == 42 || id == 47 || id == 51 || id == 59 || id == 61 || id == 65 || id == 71 ||
            id == 76 || id == 78 || id == 79 || id == 82)
            expected.push_back(55);
        if (id == 5) expected.push_back(57);
    }
    EXPECT_EQ(s.selectedRawTypes, expected);
    // Once for its own row and once as the companion of type 5.
    EXPECT_EQ(std::count(s.selectedRawTypes.begin(), s.selectedRawTypes.end(), 57u), 2);
    // Built-in ids that have no row in the tree. Opening had put them into the selection; OK drops
    // them, because it stores what the tree shows.
    for (uint32_t gone : {8u, 23u, 30u, 32u, 38u, 52u, 67u, 69u})
        EXPECT_EQ(std::count(s.selectedRawTypes.begin(), s.selectedRawTypes.end(), gone), 0) << gone;
    // The hidden pages store their defaults.
    EXPECT_EQ(s.useBootRecords, 1u);
    EXPECT_EQ(s.usePartitionTables, 0u);
    EXPECT_EQ(s.extensiveVolumesSearch, 0u);
    for (uint32_t v : {s.fatCheckDate, s.fatCheckTime, s.fatHiddenOption, s.useFirstFatCopy, s.useSecondFatCopy,
                       s.ntfsFilesForVolumeSize, s.useMftFile, s.mftFilesOnly})
        EXPECT_EQ(v, 1u);
    EXPECT_EQ(s.recoverRaw, 1u);
    EXPECT_EQ(s.rawOnly, 0u);
    // 500 * 1024 * 1024 bytes.
    EXPECT_EQ(s.maxRawFileSize, 524288000);
    EXPECT_EQ(dlg->Result(), velta::ui::IDOK);
}

TEST_F(Settings, UntickingTypesInTheTree) {
    auto dlg = Open(1);
    CRawFileTypeTreeCtrl& tree = dlg->RawPage().Tree();
    // "Adobe Illustrator file(.ai)" alone: 5 and its single PDF companion go.
    tree.ToggleItem(TypeItem(tree, 5));
    dlg->SendCommand(velta::ui::IDOK);
    const std::vector<uint32_t>& v = GetScanSettings()->selectedRawTypes;
    EXPECT_EQ(std::count(v.begin(), v.end(), 5u), 0);
    EXPECT_EQ(std::count(v.begin(), v.end(), 57u), 1);
    // One less for type 5 itself and none for its 57, while the thirteen 55s stay: 87 entries.
    EXPECT_EQ(v.size(), 75u - 1 + 13);

    // Every category cleared: nothing, not even a companion.
    auto again = Open(1);
    // The second dialog starts from a fully ticked tree again, so what was unticked in the first
    // has no effect here.
    CRawFileTypeTreeCtrl& all = again->RawPage().Tree();
    // Toggling a ticked category clears all its types, so one toggle for each category empties the
    // tree.
    for (int c = 0; c < all.topLevelItemCount(); ++c) all.ToggleItem(all.topLevelItem(c));
    again->SendCommand(velta::ui::IDOK);
    EXPECT_TRUE(GetScanSettings()->selectedRawTypes.empty());
}

TEST_F(Settings, TheSizeEditKeepsWhatAtolReads) {
    auto dlg = Open(1);
    QLineEdit* edit = SizeEdit(*dlg);
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->text(), "524288000");
    // The edit corrects its text as it changes: negative numbers and text without digits become 0,
    // anything after the number is cut, leading blanks are skipped, and too large a number is held
    // at 2147483647, the greatest 32-bit signed value.
    const struct {
        const char* typed;
        const char* shown;
    } cases[] = {{"-5", "0"}, {"abc", "0"}, {"12x", "12"}, {" 77", "77"}, {"99999999999", "2147483647"}};
    // Each text as pasted over the whole edit.
    for (const auto& c : cases) {
        edit->selectAll();
        // Replaces the selected text in a single change, so the edit sees the whole string at once
        // and not character by character.
        edit->insert(c.typed);
        EXPECT_EQ(edit->text(), c.shown) << c.typed;
    }
    edit->selectAll();
    // The keys arrive one at a time and the text passes through 1, 10 and 100. None of these needs
    // correcting, so the edit must not rewrite them and move the cursor.
    QTest::keyClicks(edit, "1000");
    EXPECT_EQ(edit->text(), "1000");
    EXPECT_EQ(edit->cursorPosition(), 4) << "typing is not disturbed where the text stays";
    dlg->SendCommand(velta::ui::IDOK);
    EXPECT_EQ(GetScanSettings()->maxRawFileSize, 1000);
}

TEST_F(Settings, RecoverRawBoxDrivesTheOthers) {
    auto dlg = Open(1);
    QCheckBox* recover = Box(*dlg, raw::kRecoverRaw);
    QCheckBox* only = Box(*dlg, raw::kRawOnly);
    ASSERT_NE(recover, nullptr);
    ASSERT_NE(only, nullptr);
    EXPECT_TRUE(recover->isChecked());
    EXPECT_TRUE(only->isEnabled());
    QTest::mouseClick(only, Qt::LeftButton);
    EXPECT_TRUE(only->isChecked());
    QTest::mouseClick(recover, Qt::LeftButton);
    EXPECT_FALSE(recover->isChecked());
    EXPECT_FALSE(only->isChecked()) << "RAW only goes with recover RAW";
    EXPECT_FALSE(only->isEnabled());
    EXPECT_FALSE(SizeEdit(*dlg)->isEnabled());
    EXPECT_FALSE(dlg->RawPage().Tree().isEnabled());
    // Recover RAW has to be ticked first: until then the RAW only box is disabled and ignores the
    // click.
    QTest::mouseClick(recover, Qt::LeftButton);
    QTest::mouseClick(only, Qt::LeftButton);
    dlg->SendCommand(velta::ui::IDOK);
    EXPECT_EQ(GetScanSettings()->recoverRaw, 1u);
    EXPECT_EQ(GetScanSettings()->rawOnly, 1u);

    // RAW only stored: a deep scan makes only the RAW searcher.
    SearchControllerList searchers;
    // The searchers are chosen from the stored settings, so this works only after OK has written
    // them.
    CreateFileSystemSearchControllers(searchers, true);
    ASSERT_EQ(searchers.size(), 1u);
    EXPECT_NE(dynamic_cast<CRAWSearchController*>(searchers[0]), nullptr);
    // The list holds plain pointers, and the test has to delete the searchers itself.
    DeleteOwnedListObjects(searchers);
}

TEST_F(Settings, WithoutRawOnlyAndTreeTheSelectionIsShownGreyedAndKept) {
    // Two ids that differ clearly from the full selection, so a reset on opening or a store on OK
    // would both be visible.
    GetScanSettings()->selectedRawTypes = {40, 58};
    // Opened as the scan pages do it: RAW only not available and the tree switched off.
    auto dlg = Open(0, false);
    QCheckBox* only = Box(*dlg, raw::kRawOnly);
    EXPECT_FALSE(only->isEnabled());
    // Off and on again. Ticking recover RAW normally enables the RAW only box, but it must not do
    // so when the dialog was opened without that option.
    QTest::mouseClick(Box(*dlg, raw::kRecoverRaw), Qt::LeftButton);
    QTest::mouseClick(Box(*dlg, raw::kRecoverRaw), Qt::LeftButton);
    EXPECT_FALSE(only->isEnabled());
    EXPECT_FALSE(only->isChecked());
    EXPECT_FALSE(dlg->RawPage().Tree().isEnabled());
    EXPECT_EQ(GetScanSettings()->selectedRawTypes, (std::vector<uint32_t>{40, 58})) << "not reset";
    dlg->SendCommand(velta::ui::IDOK);
    EXPECT_EQ(GetScanSettings()->selectedRawTypes, (std::vector<uint32_t>{40, 58}));
    EXPECT_EQ(GetScanSettings()->rawOnly, 0u);
}

TEST_F(Settings, CancelKeepsTheOptionsButNotTheSelection) {
    CScanSettings& s = *GetScanSettings();
    // Values other than the defaults, so that keeping them can be told from resetting them.
    s.rawOnly = 1;
    s.maxRawFileSize = 4096;
    s.selectedRawTypes = {40};
    auto dlg = Open(1);
    QTest::mouseClick(Box(*dlg, raw::kRecoverRaw), Qt::LeftButton);
    dlg->SendCommand(velta::ui::IDCANCEL);
    EXPECT_EQ(dlg->Result(), velta::ui::IDCANCEL);
    EXPECT_EQ(s.recoverRaw, 1u);
    EXPECT_EQ(s.rawOnly, 1u);
    EXPECT_EQ(s.maxRawFileSize, 4096);
    // The selection was reset when the dialog opened, before any button was pressed, and Cancel
    // doesn't bring the earlier {40} back.
    EXPECT_EQ(s.selectedRawTypes, AllBuiltIn());
}

TEST_F(Settings, DefaultPutsTheRawPageBack) {
    auto dlg = Open(1);
    QTest::mouseClick(Box(*dlg, raw::kRecoverRaw), Qt::LeftButton);
    SizeEdit(*dlg)->clear();
    QTest::keyClicks(SizeEdit(*dlg), "7");
    CRawFileTypeTreeCtrl& tree = dlg->RawPage().Tree();
    // Clears the first category, so that all three kinds of control on the page differ from their
    // defaults.
    tree.ToggleItem(tree.topLevelItem(0));
    // This command changes the controls but neither closes the dialog nor ends the test's access
    // to it; OK is still needed to store the result.
    dlg->SendCommand(velta::res::advance_setting::kDefault);
    EXPECT_TRUE(Box(*dlg, raw::kRecoverRaw)->isChecked());
    EXPECT_EQ(SizeEdit(*dlg)->text(), "524288000");
    EXPECT_EQ(CRawFileTypeTreeCtrl::StateOf(tree.topLevelItem(0)), CRawFileTypeTreeCtrl::kTicked);
    dlg->SendCommand(velta::ui::IDOK);
    EXPECT_EQ(GetScanSettings()->maxRawFileSize, 524288000);
}

TEST_F(Settings, TheTreeListsTheSixCategoriesInOrder) {
    auto dlg = Open(1);
    CRawFileTypeTreeCtrl& tree = dlg->RawPage().Tree();
    std::vector<std::string> categories;
    for (int c = 0; c < tree.topLevelItemCount(); ++c) categories.push_back(tree.topLevelItem(c)->text(0).toStdString());
    EXPECT_EQ(categories, (std::vector<std::string>{"Graphics", "Documents", "Archives", "Multimedia", "Email",
                                                    "Databases and Financials"}));
    EXPECT_EQ(tree.topLevelItem(0)->child(2)->text(0), "Adobe Illustrator file(.ai)");
    // A type's item data has its id in the upper 16 bits, here 5, above a lower half of 2, which
    // gives 327682. The category's own data is the plain 2, with nothing in the upper half.
    EXPECT_EQ(CRawFileTypeTreeCtrl::ItemData(tree.topLevelItem(0)->child(2)), (5u << 16) | 2u);
    EXPECT_EQ(CRawFileTypeTreeCtrl::ItemData(tree.topLevelItem(0)), 2u);
    EXPECT_EQ(dlg->windowTitle(), "Option");
}

// The tree alone: categories and types with the three states.
class TypeTree : public ::testing::Test {
protected:
    // Two categories, one with three types and one with a single type, are enough for all parent
    // states. The tree is expanded and really shown because the click test needs the items'
    // positions, and items of a collapsed category have no visible rectangle.
    void SetUp() override {
        tree.resize(300, 400);
        a = tree.AddCategory("A", QIcon());
        for (uint32_t id : {1u, 2u, 3u}) tree.AddType(a, QString::number(id), id, QIcon());
        b = tree.AddCategory("B", QIcon());
        tree.AddType(b, "4", 4, QIcon());
        tree.expandAll();
        tree.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&tree));
    }
    CRawFileTypeTreeCtrl tree;
    QTreeWidgetItem* a = nullptr;
    QTreeWidgetItem* b = nullptr;
};

TEST_F(TypeTree, TogglingAndParentStates) {
    using T = CRawFileTypeTreeCtrl;
    // The image numbers are 0 for none yet, 1 for clear, 2 for partly ticked and 3 for ticked.
    // Nothing has an image until a state is set for the first time.
    EXPECT_EQ(T::StateImageOf(a), 0) << "no image before a state is set";
    // One of three types ticked leaves the category partly ticked.
    tree.ToggleItem(a->child(0));
    EXPECT_EQ(T::StateOf(a), T::kPartial);
    EXPECT_EQ(T::StateImageOf(a), 2);
    // A partly ticked category goes to ticked, not to clear, and takes all its types along. Only
    // the next toggle clears them.
    tree.ToggleItem(a);
    for (QTreeWidgetItem* i : {a, a->child(0), a->child(1), a->child(2)}) EXPECT_EQ(T::StateOf(i), T::kTicked);
    EXPECT_EQ(T::StateImageOf(a->child(1)), 3);
    tree.ToggleItem(a);
    for (QTreeWidgetItem* i : {a, a->child(0), a->child(1), a->child(2)}) EXPECT_EQ(T::StateOf(i), T::kClear);
    // Ticking all of a category's types ticks it; clearing the last ticked one clears it.
    for (int i = 0; i < 3; ++i) tree.ToggleItem(a->child(i));
    EXPECT_EQ(T::StateOf(a), T::kTicked);
    for (int i = 0; i < 3; ++i) tree.ToggleItem(a->child(i));
    EXPECT_EQ(T::StateOf(a), T::kClear);
    EXPECT_EQ(T::IdOf(a->child(2)), 3u);
    EXPECT_EQ(tree.TickedTypeIds(), std::vector<uint32_t>{});
}

TEST_F(TypeTree, CheckTypeIdWithAnUnknownIdStillGivesEveryCategoryItsImage) {
    // No type matches, but the categories still receive the clear image. The types stay without
    // one.
    tree.CheckTypeId(99);
    EXPECT_EQ(CRawFileTypeTreeCtrl::StateImageOf(a), 1);
    EXPECT_EQ(CRawFileTypeTreeCtrl::StateImageOf(b), 1);
    EXPECT_EQ(CRawFileTypeTreeCtrl::StateImageOf(a->child(0)), 0);
    // The only type of the second category, so the category goes straight to ticked.
    tree.CheckTypeId(4);
    EXPECT_EQ(CRawFileTypeTreeCtrl::StateOf(b), CRawFileTypeTreeCtrl::kTicked);
    EXPECT_EQ(tree.TickedTypeIds(), std::vector<uint32_t>{4});
}

TEST_F(TypeTree, OnlyAClickOnTheStateImageToggles) {
    QTreeWidgetItem* one = a->child(0);
    const QRect image = tree.StateImageRect(one);
    ASSERT_FALSE(image.isEmpty());
    const QRect text = tree.visualItemRect(one);
    // Near the right end of the item's text, well away from the state image, so that the click
    // only selects.
    QTest::mouseClick(tree.viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(text.right() - 5, text.center().y()));
    EXPECT_EQ(CRawFileTypeTreeCtrl::StateOf(one), CRawFileTypeTreeCtrl::kClear);
    EXPECT_EQ(tree.currentItem(), one) << "the text selects";
    QTest::mouseClick(tree.viewport(), Qt::LeftButton, Qt::NoModifier, image.center());
    EXPECT_EQ(CRawFileTypeTreeCtrl::StateOf(one), CRawFileTypeTreeCtrl::kTicked);
    EXPECT_EQ(CRawFileTypeTreeCtrl::StateOf(a), CRawFileTypeTreeCtrl::kPartial);
    // A double click: once for the press, once for the double click.
    QTest::mouseDClick(tree.viewport(), Qt::LeftButton, Qt::NoModifier, image.center());
    // Two toggles bring the item back to ticked. If the second press were swallowed it would be
    // clear.
    EXPECT_EQ(CRawFileTypeTreeCtrl::StateOf(one), CRawFileTypeTreeCtrl::kTicked);
}

// Answers the file dialogs without showing them. Opening gives the path set by the test; saving
// and choosing a folder give an empty string.
class ScriptedAnswers : public velta::ui::IFileChooser {
public:
    std::string OpenFile(QWidget*, const std::string&, const std::string&, const std::string&) override { return path; }
    std::string SaveFile(QWidget*, const std::string&, const std::string&, const std::string&) override { return {}; }
    std::string BrowseForFolder(QWidget*, const std::string&, const std::string&) override { return {}; }
    std::string path;
};

// The Option buttons in the main frame open the dialog modally; OK there stores as above.
class OptionButtons : public WizardFrameTest {
protected:
    void SetUp() override {
        *GetScanSettings() = CScanSettings();
        std::string why;
        // Finds the test images, or says in the last argument why there are none, which the
        // assertion below then prints.
        images = CachedFixture("make-deepscan-wizard-images.sh", "", "deepscan-wizard", why);
        ASSERT_FALSE(images.empty()) << why;
        StartFrame(images + "/zero.img");
    }
    void TearDown() override {
        // The controllers are single instances that outlive the frame, so the file tree of this
        // test is dropped here, before the frame goes.
        CFileSelectController::GetInstance()->Reset();
        velta::ui::SetFileChooser(nullptr);
        WizardFrameTest::TearDown();
        *GetScanSettings() = CScanSettings();
    }
    // Runs action; the dialog it opens is answered by respond, then closed with the command given.
    void AnswerSettings(const std::function<void()>& action, const std::function<void(CAdvanceSettingMasterDlg&)>& respond,
                        int command) {
        opened = 0;
        QTimer poll;
        poll.setInterval(5);
        // The action blocks inside the dialog's modal loop, so the answer has to come from a timer
        // that this loop serves. Capturing by reference is fine because the action returns before
        // the locals end.
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto* dlg = qobject_cast<CAdvanceSettingMasterDlg*>(QApplication::activeModalWidget());
            // The dialog may not be up yet at the first ticks; the timer simply tries again 5 ms
            // later.
            if (dlg == nullptr) return;
            ++opened;
            // Stopped before answering, since the response may let events run and a further tick
            // would answer the same dialog twice.
            poll.stop();
            respond(*dlg);
            dlg->SendCommand(command);
        });
        poll.start();
        action();
        // Also ends the polling when the action opened nothing; the count then stays 0 and the
        // caller's check fails.
        poll.stop();
    }
    std::string images;
    int opened = 0;
};

TEST_F(OptionButtons, DeepScanPageOptionOpensTheDialogAndTheScanPagesOpenItWithoutRawOnly) {
    Click(Find<QWidget>(&Sheet().ModePage(), 1001));
    ASSERT_EQ(Sheet().CurrentIndex(), kPageCompletePartitionSelect);
    GetScanSettings()->selectedRawTypes = {40};
    bool rawOnlyEnabled = false;
    AnswerSettings([&] { Click(&Sheet().CompletePage().OptionButton()); },
                   [&](CAdvanceSettingMasterDlg& d) {
                       rawOnlyEnabled = d.RawPage().Item(raw::kRawOnly)->isEnabled();
                   },
                   velta::ui::IDOK);
    EXPECT_EQ(opened, 1);
    EXPECT_TRUE(rawOnlyEnabled);
    // 75 types of the tree and 14 companions, the same 89 entries as OK stores in the dialog tests
    // above. The single {40} set before has been replaced.
    EXPECT_EQ(GetScanSettings()->selectedRawTypes.size(), 75u + 14);

    // Starts as true, like the other flag after the first run, so both can only become false if
    // the second dialog was really looked at.
    bool treeEnabled = true;
    AnswerSettings([] { CCompleteRecoveryScanPartitionDeviceSelectController::GetInstance()->ShowAdvancedSettings(); },
                   [&](CAdvanceSettingMasterDlg& d) {
                       rawOnlyEnabled = d.RawPage().Item(raw::kRawOnly)->isEnabled();
                       treeEnabled = d.RawPage().Tree().isEnabled();
                   },
                   velta::ui::IDCANCEL);
    // The counter is set to 0 at the start of each run, so this is the second dialog alone.
    EXPECT_EQ(opened, 1);
    EXPECT_FALSE(rawOnlyEnabled);
    EXPECT_FALSE(treeEnabled);
    // The text after the check is evaluated only when it fails, so the first message is never
    // asked of an empty list.
    EXPECT_TRUE(messages.empty()) << messages.front();
}

// A type left out of the selection leaves its files out of "Raw Files".
TEST_F(OptionButtons, AnUntickedTypeIsNotCarved) {
    Click(Find<QWidget>(&Sheet().ModePage(), 1001));
    // The selection has to be stored before the image is opened, because opening it starts the
    // scan.
    AnswerSettings([&] { Click(&Sheet().CompletePage().OptionButton()); },
                   [](CAdvanceSettingMasterDlg& d) {
                       CRawFileTypeTreeCtrl& tree = d.RawPage().Tree();
                       tree.ToggleItem(TypeItem(tree, 58));  // PNG
                   },
                   velta::ui::IDOK);
    ASSERT_EQ(opened, 1);
    auto chooser = std::make_shared<ScriptedAnswers>();
    chooser->path = images + "/raw.img";
    velta::ui::SetFileChooser(chooser);
    // Takes its file name from the scripted chooser and goes through to the file page, whose tree
    // is read below.
    CCompleteRecoveryPartitionDeviceSelectController::GetInstance()->OpenRawImageFile();
    ASSERT_EQ(Sheet().CurrentIndex(), kPageFileSelect) << (messages.empty() ? "" : messages.back());
    const auto manifest = ReadManifest(images + "/manifest");
    // A multiset, so that the same file found twice would count as two entries and fail the
    // comparison.
    std::multiset<std::string> sizes;
    // Held in a std::function because the lambda calls itself for subfolders. Folders are only
    // descended into, and an entry without properties has no size to collect.
    std::function<void(const CFileNode*)> walk = [&](const CFileNode* n) {
        for (const CFileNode* c = n->GetFirstChild(); c != nullptr; c = c->GetNextSibling()) {
            if (c->IsDirectory()) walk(c);
            else if (c->GetProperties() != nullptr) sizes.insert(std::to_string(c->GetProperties()->GetFileSize()));
        }
    };
    walk(CFileSelectController::GetInstance()->Tree());
    // The first row of the manifest holds the JPEG's size in its second field. A PNG carved in
    // spite of the setting would add another size.
    EXPECT_EQ(sizes, std::multiset<std::string>{manifest[0][1]}) << "the JPEG only";
}

}  // namespace
