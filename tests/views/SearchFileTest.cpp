// The search dialog and its panels: the walk against find(1) on a real FAT volume, the panel stacking, auto select,
// refused names and numbers, the date requests and the location list.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>
#include <QTest>
#include <set>
#include <sstream>

#include "BrowserTestSupport.h"
#include "engine/fat/CFATDBR.h"
#include "engine/fat/FATQuickTree.h"
#include "engine/fat/FatTestSupport.h"
#include "platform/ui/Seams.h"
#include "storage/device/CImageFileDevice.h"
#include "support/FixtureCache.h"
#include "support/TestSupport.h"
#include "views/filters/CFileSearchCriteria.h"
#include "views/platform/FileTimes.h"
#include "views/search/CSearchFileDlg.h"
#include "views/search/FileTypeListModel.h"
#include "views/search/SearchRules.h"

using namespace velta::test;
using namespace velta::res::search_file;

namespace {

// Drives the search dialog over trees held in memory and one read from a FAT image, pressing its
// buttons and comparing the files, name and messages that come out. OpenDialog owns the dialog and
// the result it fills, and Answers records message boxes so that none waits for a user. Tests set
// the panels first and then send IDOK, which runs the search, and read the result only afterwards.
// Other tests call the rules behind the panels directly: number parsing, date ranges, paths, tab
// titles and the type list. Two tests swap the shared file type map and put the saved copy back at
// the end.
struct Answers {
    Answers() {
        velta::ui::SetMessageBoxHook([this](const velta::ui::MessageBoxRequest& r) {
            texts.push_back(r.text);
            return 1;
        });
    }
    // The hook captures this, so it must be removed before the object and its texts go away.
    ~Answers() { velta::ui::SetMessageBoxHook(nullptr); }
    std::vector<std::string> texts;
};

// Builds the path from the node upwards, putting each parent's name in front. It stops at top
// without adding its name, so the result has the same form as the listing made by find.
std::string PathBelow(const CFileNode* node, const CFileNode* top) {
    std::string path;
    for (const CFileNode* n = node; n != nullptr && n != top; n = n->GetParent())
        path = std::string(n->GetProperties()->GetName()) + (path.empty() ? "" : "/" + path);
    return path;
}

// The dialog built and shown modelessly, so a test presses its buttons.
struct OpenDialog {
    OpenDialog(CFileSystemNode* root, CFileNode* current) : dlg(root, current, &result) { EXPECT_TRUE(dlg.Create()); }
    ~OpenDialog() { dlg.DestroyWindow(); }
    // Clicks the check box as a user would, so it toggles: a second Tick of the same panel
    // switches it off again.
    void Tick(CSearchFileDlg::Panel check) {
        auto& panel = static_cast<CSearchFileCheckDlg&>(dlg.PanelAt(check));
        panel.ItemAs<QAbstractButton>(panel.BoxId())->click();
    }
    void Name(const std::string& text) { dlg.Basic().ItemAs<QLineEdit>(kName)->setText(QString::fromStdString(text)); }
    // Declared before dlg because the dialog is given its address. Members are destroyed in
    // reverse order, so the result outlives the dialog.
    SearchFileResult result;
    CSearchFileDlg dlg;
};

}  // namespace

TEST(SearchFile, AnEmptyNameListsExactlyTheFilesFindListsOnARealVolume) {
    ASSERT_TRUE(ToolsInstalled({"mkfs.fat", "mcopy", "convert"}));
    std::string why;
    const std::string dir = CachedFixture("make-thumbnail-fat.sh", "", "thumbnail-fat", why);
    ASSERT_FALSE(dir.empty()) << why;
    CImageFileDevice device((dir + "/fat.img").c_str());
    ASSERT_TRUE(device.Open());
    uint8_t boot[512] = {};
    // The boot sector is read first because its FAT type decides which evidence type the tree
    // builder is given.
    ASSERT_TRUE(device.ReadSectors(boot, 0, 1));
    FileTreeHandle<> built = QuickBuildFATTree(0, FATEvidenceForVolumeType(CFATDBR(boot).GetType()), &device, nullptr, true);
    ASSERT_NE(built, nullptr);
    FileTreeHandle<CFileSystemNode> root(CreateFileSystemNode());
    // The plain pointer is taken before release() empties the handle; the test needs it later as
    // the start folder and as the top for PathBelow.
    CFileSystemNode* partition = static_cast<CFileSystemNode*>(built.get());
    root->AddChild(built.release());
    root->RecomputeStatistics();

    std::string listing;
    // The sed call strips the leading "./" so that the lines compare directly with the paths from
    // PathBelow.
    ASSERT_EQ(RunShell("cd '" + dir + "/src' && find . -type f | sed 's|^\\./||' | sort", &listing), 0);
    std::vector<std::string> expected;
    std::istringstream lines(listing);
    for (std::string line; std::getline(lines, line);) expected.push_back(line);
    // Guards against an empty or partly built fixture, where two equally short lists could still
    // match.
    ASSERT_EQ(expected.size(), 9u);

    Answers answers;
    OpenDialog open(root.get(), partition);
    open.dlg.SendCommand(velta::ui::IDOK);
    EXPECT_EQ(open.dlg.Result(), velta::ui::IDOK);
    // A search that finds files must close without any message box.
    EXPECT_TRUE(answers.texts.empty());
    ASSERT_EQ(open.result.count, static_cast<int>(open.result.files.size()));
    std::vector<std::string> found;
    for (const CFileNode* n : open.result.files) found.push_back(PathBelow(n, partition));
    // Depth first: the files of each folder, its own and those below it, come in one unbroken run.
    for (const std::string& folder : {"Docs/", "Docs/Deep/", "Pictures/", "Pictures/Holiday/"}) {
        std::vector<size_t> at;
        for (size_t i = 0; i < found.size(); ++i) {
            // rfind with position 0 matches only at the start, so this is a prefix test and also
            // takes in files of deeper folders.
            if (found[i].rfind(folder, 0) == 0) at.push_back(i);
        }
        ASSERT_FALSE(at.empty()) << folder;
        // Indices 3, 4, 5 span 5 - 3 + 1 = 3 places for 3 files and pass; 3 and 5 span 3 places
        // for 2 files and fail, since a foreign file lies between them.
        EXPECT_EQ(at.back() - at.front() + 1, at.size()) << folder;
    }
    // Sorting has to wait until the run check above is done, because that check depends on the
    // order in which the walk found the files.
    std::sort(found.begin(), found.end());
    EXPECT_EQ(found, expected);
    // The name box was left empty, and the search reports itself as "*".
    EXPECT_EQ(open.dlg.GetSearchName(), "*");
    EXPECT_EQ(SearchTabTitle(open.dlg.GetSearchName()), "Search Files (*) ");

}

// The size panel is switched on and its settings are left untouched. The one-byte file marks the
// edge: in whole kilobytes it would count as 0, yet it must not be listed with the empty file.
TEST(SearchFile, LessThanZeroKilobytesFindsTheEmptyFiles) {
    FileTreeHandle<CFileSystemNode> root(CreateFileSystemNode());
    CFileSystemNode* c = AddPartition(root.get(), "C");
    CFileNode* empty = AddFile(AddFolder(c, "Docs"), "empty.txt", 0);
    AddFile(c, "one byte.txt", 1);
    AddFile(c, "kilobyte.txt", 1024);
    OpenDialog open(root.get(), c);
    open.Tick(CSearchFileDlg::kSizeCheck);
    open.dlg.SendCommand(velta::ui::IDOK);
    EXPECT_EQ(open.result.files, std::vector<CFileNode*>{empty});
}

TEST(SearchFile, PanelsStackAndTheWindowIsTheirSumPlusForty) {
    FileTreeHandle<CFileSystemNode> root(CreateFileSystemNode());
    CFileSystemNode* c = AddPartition(root.get(), "C");
    OpenDialog open(root.get(), c);
    // Takes the optional panels that should be visible and walks all panels in index order. Each
    // visible one must start where the previous one ended, and a hidden one takes no height, so
    // the panels below it move up.
    const auto check = [&](std::vector<int> shownOptional) {
        int sum = 0;
        QPoint next(kFirstPanelX, kFirstPanelY);
        for (int i = 0; i < CSearchFileDlg::kPanelCount; ++i) {
            QWidget& panel = open.dlg.PanelAt(i);
            const bool optional = i == CSearchFileDlg::kType || i == CSearchFileDlg::kDate || i == CSearchFileDlg::kSize ||
                                  i == CSearchFileDlg::kOther;
            const bool shown = !optional || std::find(shownOptional.begin(), shownOptional.end(), i) != shownOptional.end();
            EXPECT_EQ(panel.isVisible(), shown) << i;
            if (!shown) continue;
            EXPECT_EQ(panel.pos(), next) << i;
            next.ry() += panel.height();
            sum += panel.height();
        }
        EXPECT_EQ(open.dlg.height(), sum + 40);
    };
    check({});
    open.Tick(CSearchFileDlg::kTypeCheck);
    check({CSearchFileDlg::kType});
    open.Tick(CSearchFileDlg::kDateCheck);
    check({CSearchFileDlg::kType, CSearchFileDlg::kDate});
    // This second click hides the type panel while the date panel stays, which must then move up
    // into the free place.
    open.Tick(CSearchFileDlg::kTypeCheck);
    check({CSearchFileDlg::kDate});
    // Panel sizes come from their templates: 219 x 85 and 219 x 90 dialog units in the 6 x 13 font.
    EXPECT_EQ(open.dlg.PanelAt(CSearchFileDlg::kBasic).size(), QSize(329, 138));
    // A dialog unit is a quarter of the font width and an eighth of its height: 219 * 6 / 4 =
    // 328.5, rounded to 329, and 90 * 13 / 8 = 146.25, rounded to 146. The 85 units of the basic
    // panel give 138.125, so 138.
    EXPECT_EQ(open.dlg.PanelAt(CSearchFileDlg::kDate).size(), QSize(329, 146));
}

TEST(SearchFile, AutoSelectTicksTheRestAndKeepsTheTicked) {
    FileTreeHandle<CFileSystemNode> root(CreateFileSystemNode());
    CFileSystemNode* c = AddPartition(root.get(), "C");
    CFileNode* docs = AddFolder(c, "Docs");
    CFileNode* ticked = AddFile(docs, "a.txt", 10);
    // The folder's own name also matches *.txt, which shows that folders are searched through but
    // not listed as hits.
    CFileNode* plain = AddFile(AddFolder(docs, "txt folder.txt"), "b.txt", 20);
    AddFile(c, "photo.jpg", 30);
    c->RecomputeStatistics();
    // One match is ticked before the search. If auto select toggled its matches instead of setting
    // them, this tick would be lost.
    c->ToggleCheck(ticked, false);
    ASSERT_EQ(CheckOf(ticked), kCheckFull);
    OpenDialog open(root.get(), c);
    open.Name("*.txt");
    open.dlg.Basic().ItemAs<QAbstractButton>(kAutoSelect)->click();
    open.dlg.SendCommand(velta::ui::IDOK);
    EXPECT_EQ(open.result.files, (std::vector<CFileNode*>{ticked, plain})) << "the matching folder is not listed";
    EXPECT_EQ(CheckOf(ticked), kCheckFull);
    EXPECT_EQ(CheckOf(plain), kCheckFull);
    // The statistics are recomputed from the root after the search so that checkedFiles can be
    // compared with the number of hits, here 2.
    root->RecomputeStatistics();
    FileStatistics stats{};
    ASSERT_TRUE(c->GetStatistics(&stats));
    EXPECT_EQ(stats.checkedFiles, static_cast<uint64_t>(open.result.count));
    EXPECT_EQ(open.dlg.GetSearchName(), "*.txt");
}

TEST(SearchFile, RefusedNamesAndNumbersNeverWalk) {
    FileTreeHandle<CFileSystemNode> root(CreateFileSystemNode());
    CFileSystemNode* c = AddPartition(root.get(), "C");
    AddFile(c, "a.txt");
    Answers answers;
    {
        OpenDialog open(root.get(), c);
        bool walked = false;
        // The spy sets the flag when the search criteria are handed over, so a flag still false
        // means the name was refused before any walk.
        open.dlg.SetCriteriaSpy([&](const SearchFileParam&) { walked = true; });
        open.Name("a<b");
        open.dlg.SendCommand(velta::ui::IDOK);
        EXPECT_EQ(open.dlg.Result(), velta::ui::IDCANCEL);
        EXPECT_FALSE(walked);
        EXPECT_EQ(answers.texts, std::vector<std::string>{"No files match specific criteria."});
    }
    {
        OpenDialog open(root.get(), c);
        open.Name("nothing like it");
        open.dlg.SendCommand(velta::ui::IDOK);
        EXPECT_EQ(open.dlg.Result(), velta::ui::IDCANCEL);
        EXPECT_EQ(open.result.count, 0);
        // Answers lives across both dialogs, so the second message adds to the first and the total
        // is 2.
        EXPECT_EQ(answers.texts.size(), 2u);
    }
    // A number out of range keeps the dialog open.
    EXPECT_EQ(ParseBoxNumber("1000000000", 0, kMaxSizeKb), std::optional<uint64_t>(1000000000));
    // The upper limit itself is accepted, as the check before this one shows, and one more is
    // refused.
    EXPECT_EQ(ParseBoxNumber("1000000001", 0, kMaxSizeKb), std::nullopt);
    // This number does not fit in 64 bits, so it must be refused and not wrapped round to some
    // value within the range.
    EXPECT_EQ(ParseBoxNumber("99999999999999999999999", 0, kMaxSizeKb), std::nullopt);
    EXPECT_EQ(ParseBoxNumber("0", 1, 120), std::nullopt);
    EXPECT_EQ(ParseBoxNumber("", 1, 120), std::nullopt);
    EXPECT_EQ(ParseBoxNumber("12a", 1, 120), std::nullopt);
    {
        // Typed into the size box, the eleventh digit is refused: the limit stays within range.
        OpenDialog open(root.get(), c);
        open.Tick(CSearchFileDlg::kSizeCheck);
        QSpinBox& box = open.dlg.Size().Value();
        // Selecting the old content makes the typed digits replace it; otherwise they would be
        // added to the number already there.
        box.selectAll();
        QTest::keyClicks(&box, "1000000001");
        // The first nine keys give 100000000. The last key would make 1000000001, one above the
        // limit, so the box does not take it.
        EXPECT_EQ(box.value(), 100000000);
    }
}

TEST(SearchFile, DateRequestsCountBackFromNowOrTakeThePickersAsTheyAre) {
    // FILETIME counts in steps of 100 nanoseconds, so a day is 864000000000 steps and the
    // 25920000000000 used for a month is exactly 30 days.
    constexpr FILETIME kNow = 133000000000000000ull;
    struct Case {
        int kind, choice;
        uint32_t months, days;
        SearchDateRange expected;
    };
    // Kinds 0, 1 and 2 stand for modified, created and accessed. Each row fills both months and
    // days, but only the number that belongs to the choice may count: the second row goes back 31
    // days and ignores its 1 month.
    const Case cases[] = {
        {0, kDateInLastMonths, 2, 1, {kDateModified, kNow - 2 * 25920000000000ull, kNow}},
        {1, kDateInLastDays, 1, 31, {kDateCreated, kNow - 31 * 864000000000ull, kNow}},
        {2, kDateInLastMonths, 120, 1, {kDateAccessed, kNow - 120 * 25920000000000ull, kNow}},
    };
    for (const Case& k : cases) {
        const SearchDateRange r = MakeDateRange(k.kind, k.choice, k.months, k.days, kNow, {}, {});
        EXPECT_EQ(r.kind, k.expected.kind);
        EXPECT_EQ(r.from, k.expected.from);
        EXPECT_EQ(r.to, k.expected.to);
    }
    // The range: 2021-03-04 05:06:08.250 and 2024-02-29 23:59:59 read as UTC.
    const QDateTime from(QDate(2021, 3, 4), QTime(5, 6, 8, 250));
    const QDateTime to(QDate(2024, 2, 29), QTime(23, 59, 59));
    // With kDateRange, now and both counts play no part in the result. The 250 milliseconds of the
    // first picker must survive as 2500000 steps at the end of r.from.
    const SearchDateRange r = MakeDateRange(0, kDateRange, 1, 1, kNow, from, to);
    EXPECT_EQ(r.from, 132593079682500000ull);
    EXPECT_EQ(r.to, 133537247990000000ull);

    // Through the panel, with its clock fixed: "in last" 2 "month." keeps what lies within 60 days of now.
    FileTreeHandle<CFileSystemNode> root(CreateFileSystemNode());
    CFileSystemNode* c = AddPartition(root.get(), "C");
    auto* recent = new TestFileProperties("recent.txt", 1, 0);
    // The two files lie one day either side of the limit of 2 * 30 = 60 days, so a month of any
    // other length in days would be noticed.
    recent->modified = kNow - 59 * 864000000000ull;
    auto* old = new TestFileProperties("old.txt", 1, 0);
    old->modified = kNow - 61 * 864000000000ull;
    CFileNode* recentNode = AddTestNode(c, recent);
    AddTestNode(c, old);
    OpenDialog open(root.get(), c);
    // The clock has to be replaced before IDOK; with the real time, both files would be judged
    // against a moving date.
    open.dlg.Date().SetClock([] { return kNow; });
    open.Tick(CSearchFileDlg::kDateCheck);
    open.dlg.Date().Months().setValue(2);
    open.dlg.SendCommand(velta::ui::IDOK);
    EXPECT_EQ(open.result.files, std::vector<CFileNode*>{recentNode});
}

TEST(SearchFile, TheLocationListAndPathsFollowTheTree) {
    FileTreeHandle<CFileSystemNode> top(CreateFileSystemNode());
    top->SetProperties(Folder("Root"));
    CFileNode* c = AddFolder(top.get(), "C");
    CFileNode* docs = AddFolder(c, "Docs");
    CFileNode* deep = AddFolder(docs, "Deep");
    // The top node has the name "Root", but paths begin with the node below it.
    EXPECT_EQ(BuildNodePath(docs), "C\\Docs");
    EXPECT_EQ(BuildNodePath(deep), "C\\Docs\\Deep");
    const auto texts = [](const std::vector<LocationEntry>& entries) {
        std::vector<std::string> out;
        for (const LocationEntry& e : entries) out.push_back(e.text);
        return out;
    };
    EXPECT_EQ(texts(BuildLocationEntries(top.get())), (std::vector<std::string>{"(Everywhere)", "Root"}));
    // From a deep folder the list offers everything, the topmost node below the root and the
    // folder itself. The folder Docs in between gets no entry.
    EXPECT_EQ(texts(BuildLocationEntries(deep)), (std::vector<std::string>{"(Everywhere)", "C", "C\\Docs\\Deep"}));
    EXPECT_EQ(BuildLocationEntries(deep)[1].node, c);

    OpenDialog open(top.get(), docs);
    auto* list = open.dlg.Basic().ItemAs<QComboBox>(kLocation);
    // For Docs the three entries are "(Everywhere)", "C" and "C\Docs", and the first is selected
    // although the dialog was opened on a folder.
    ASSERT_EQ(list->count(), 3);
    EXPECT_EQ(list->currentText(), QStringLiteral("(Everywhere)"));

    // Titles of the results tab: up to 14 characters whole, then cut to 26 and "...".
    EXPECT_EQ(SearchTabTitle("12345678901234"), "Search Files (12345678901234) ");
    // A name of 15 characters is shorter than the cut at 26, so it stays complete but still gets
    // the dots. The form without dots ends in a space after the bracket, and the one with dots
    // does not.
    EXPECT_EQ(SearchTabTitle("123456789012345"), "Search Files (123456789012345...)");
    EXPECT_EQ(SearchTabTitle(std::string(40, 'x')), "Search Files (" + std::string(26, 'x') + "...)");
}

TEST(SearchFile, TheTypeListNamesItsEntries) {
    FileTypeMap map;
    map[kAllFilesKey] = "*";
    // The prefix belongs to the key only: the model shows this entry as "File".
    map[std::string(kUnknownTypePrefix) + "File"] = "*";
    map["JPEG image"] = ".jpg;.jpeg";
    map["Made-up type"] = ".velta-no-such-type";
    FileTypeListModel model(map);
    ASSERT_EQ(model.rowCount(), 4);
    EXPECT_EQ(model.index(0).data().toString(), QStringLiteral("(All Files)"));
    EXPECT_EQ(model.index(1).data().toString(), QStringLiteral("File"));
    EXPECT_EQ(model.index(2).data().toString(), QStringLiteral("JPEG image"));
    EXPECT_EQ(model.index(3).data().toString(), QStringLiteral("Made-up type"));
    EXPECT_FALSE(model.index(0).data(Qt::DecorationRole).isValid());

    // With the type box on, the search is named by the type and finds its extensions only.
    FileTreeHandle<CFileSystemNode> root(CreateFileSystemNode());
    CFileSystemNode* c = AddPartition(root.get(), "C");
    // The extension is written in capitals while the map has ".jpeg", so the match must ignore
    // case.
    CFileNode* jpeg = AddFile(c, "a.JPEG");
    AddFile(c, "b.png");
    FileTypeMap& shared = GetFileTypeMap();
    const FileTypeMap saved = shared;
    // The shared map must be replaced before the dialog is opened, because row 2, chosen below, is
    // the JPEG type only in this map.
    shared = map;
    {
        OpenDialog open(root.get(), c);
        open.Tick(CSearchFileDlg::kTypeCheck);
        open.dlg.Type().List().setCurrentIndex(2);
        open.dlg.SendCommand(velta::ui::IDOK);
        EXPECT_EQ(open.result.files, std::vector<CFileNode*>{jpeg});
        EXPECT_EQ(open.dlg.GetSearchName(), "JPEG image");
    }
    shared = saved;
}

// Two types claim ".vsx": the map files it under the type whose name sorts first, while a lookup of the extension
// answers the one of higher weight. The entry is named by the type it searches, and so is the results tab.
TEST(SearchFile, ATypeEntryIsNamedByTheTypeItSearches) {
    ASSERT_TRUE(ToolsInstalled({"update-mime-database"}));
    std::string why;
    const std::string dir = CachedFixture("make-mime-database.sh", "", "mime-db", why);
    ASSERT_FALSE(dir.empty()) << why;
    // Each test runs in its own process, so the database is read for the first time here.
    setenv("XDG_DATA_DIRS", dir.c_str(), 1);
    // Pointing the user's data directory into the fixture keeps types registered on the machine
    // out of the map. Both variables must be set before the types are loaded.
    setenv("XDG_DATA_HOME", (dir + "/no-user-data").c_str(), 1);
    FileTypeMap& shared = GetFileTypeMap();
    const FileTypeMap saved = shared;
    // Without clearing, entries already in the map could hide what the loading itself adds.
    shared.clear();
    LoadRegisteredFileTypes(shared);
    ASSERT_EQ(shared.count("Velta archive"), 1u);
    ASSERT_EQ(shared.at("Velta archive"), ".vsx");

    FileTypeListModel model(shared);
    int archive = -1;
    // Starts at 2 because the first two rows are the entries for all files and for unknown types,
    // whose shown text differs from their key. From there on, text and key must be equal.
    for (int row = 2; row < model.rowCount(); ++row) {
        EXPECT_EQ(model.index(row).data().toString().toStdString(), model.KeyAt(row));
        if (model.KeyAt(row) == "Velta archive") archive = row;
    }
    // archive is still -1 if the type was not found, and selecting that row would leave the list
    // without a choice.
    ASSERT_GE(archive, 2);

    FileTreeHandle<CFileSystemNode> root(CreateFileSystemNode());
    CFileSystemNode* c = AddPartition(root.get(), "C");
    CFileNode* tune = AddFile(c, "tune.vsx");
    // This file has another extension and must stay out of the result, which shows that the chosen
    // type really limits the search.
    AddFile(c, "note.vnt");
    {
        OpenDialog open(root.get(), c);
        open.Tick(CSearchFileDlg::kTypeCheck);
        open.dlg.Type().List().setCurrentIndex(archive);
        EXPECT_EQ(open.dlg.Type().List().currentText(), QStringLiteral("Velta archive"));
        open.dlg.SendCommand(velta::ui::IDOK);
        EXPECT_EQ(open.result.files, std::vector<CFileNode*>{tune});
        EXPECT_EQ(open.dlg.GetSearchName(), "Velta archive");
    }
    shared = saved;
}
