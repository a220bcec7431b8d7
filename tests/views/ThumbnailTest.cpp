// The thumbnail view and its loader: sizes, the 5 MiB and encryption gates over a real FAT volume read through the
// writer, the newest-first queue, the cache keyed by node across a sort, and a stop in the middle of a slow read.
#include <gtest/gtest.h>

#include <algorithm>

#include <QApplication>
#include <QTest>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "BrowserTestSupport.h"
#include "engine/fat/CFATDBR.h"
#include "engine/fat/FATQuickTree.h"
#include "engine/fat/FatTestSupport.h"
#include "storage/device/CImageFileDevice.h"
#include "support/FixtureCache.h"
#include "support/TestSupport.h"
#include "views/browser/CFileListCtrl.h"
#include "views/browser/CFileSelectCtrlContainer.h"
#include "views/browser/CFileTreeCtrl.h"
#include "views/browser/CThumbnailLoader.h"
#include "views/browser/ThumbnailRules.h"

using namespace velta::test;

namespace {

// Each read takes the given time, as a slow or failing disk does; reads are counted.
class SlowDevice : public IStorageDevice {
public:
    // The inner device is borrowed: it must stay open and outlive this wrapper and any loader
    // still reading through it.
    SlowDevice(IStorageDevice* inner, std::chrono::milliseconds perRead) : m_inner(inner), m_perRead(perRead) {}
    bool ReadSectors(void* buffer, uint64_t first, uint64_t count) override {
        {
            // Reads come from the loader's thread while the test polls Reads(), so the counter is
            // locked. The lock ends before the sleep, otherwise each poll could wait a whole
            // perRead.
            std::lock_guard<std::mutex> g(m_lock);
            ++m_reads;
        }
        std::this_thread::sleep_for(m_perRead);
        return m_inner->ReadSectors(buffer, first, count);
    }
    uint64_t GetTotalSectors() override { return m_inner->GetTotalSectors(); }
    // Opening and closing leave the inner device alone, since the volume that owns it has opened
    // it already.
    bool Open() override { return true; }
    bool Close() override { return true; }
    int Reads() {
        std::lock_guard<std::mutex> g(m_lock);
        return m_reads;
    }

private:
    IStorageDevice* m_inner;
    std::chrono::milliseconds m_perRead;
    std::mutex m_lock;
    int m_reads = 0;
};

struct ThumbnailVolume {
    // The ASSERT macros need a void function and return from this one only, so callers wrap the
    // call in ASSERT_NO_FATAL_FAILURE to stop as well.
    void Build() {
        ASSERT_TRUE(ToolsInstalled({"mkfs.fat", "mcopy", "convert"}));
        std::string why;
        dir = CachedFixture("make-thumbnail-fat.sh", "", "thumbnail-fat", why);
        ASSERT_FALSE(dir.empty()) << why;
        device = std::make_unique<CImageFileDevice>((dir + "/fat.img").c_str());
        ASSERT_TRUE(device->Open());
        // The FAT type is read from the boot sector and turned into the evidence the tree builder
        // asks for.
        uint8_t boot[512] = {};
        ASSERT_TRUE(device->ReadSectors(boot, 0, 1));
        FileTreeHandle<> built =
            QuickBuildFATTree(0, FATEvidenceForVolumeType(CFATDBR(boot).GetType()), device.get(), nullptr, true);
        ASSERT_NE(built, nullptr);
        // The raw pointer is taken while built still owns the tree; two lines on, release() passes
        // the ownership to root.
        partition = static_cast<CFileSystemNode*>(built.get());
        root.reset(CreateFileSystemNode());
        root->AddChild(built.release());
        // This comes after the partition is attached, so that the figures of the root cover its
        // whole content.
        root->RecomputeStatistics();
    }
    // Walks one path part at a time among the children, by exact name. For "Pictures/Holiday/Wide
    // view.jpg" the slash at 8 gives "Pictures", the one at 16 gives "Holiday", and the rest from
    // 17 on is the last part. A part with no match makes the result null.
    CFileNode* Find(const std::string& path) const {
        CFileNode* at = partition;
        size_t from = 0;
        // A trailing slash leaves from equal to the size, which substr still accepts; the part is
        // then empty and matches only a child with an empty name.
        while (at != nullptr && from <= path.size()) {
            const size_t slash = path.find('/', from);
            const std::string part = path.substr(from, slash == std::string::npos ? std::string::npos : slash - from);
            CFileNode* c = at->GetFirstChild();
            while (c != nullptr && part != c->GetProperties()->GetName()) c = c->GetNextSibling();
            at = c;
            if (slash == std::string::npos) break;
            from = slash + 1;
        }
        return at;
    }
    std::string dir;
    // Declared before root, so the tree is destroyed first and the device is still there while it
    // goes.
    std::unique_ptr<CImageFileDevice> device;
    FileTreeHandle<CFileSystemNode> root;
    // Points into the tree that root owns, so it and every node from Find are dead after
    // root.reset().
    CFileSystemNode* partition = nullptr;
};

// Waits, dispatching events, until the loader has an entry for every node (bounded; fails the test otherwise).
bool WaitForEntries(const CThumbnailLoader& loader, const std::vector<const CFileNode*>& nodes) {
    return QTest::qWaitFor(
        [&] {
            for (const CFileNode* n : nodes) {
                // An entry counts even when its image is null: that is how the loader remembers a
                // file without a thumbnail. Waiting for a picture instead would time out on such
                // files.
                if (!loader.Cached(n, nullptr)) return false;
            }
            return true;
        },
        20000);
}

}  // namespace

TEST(ThumbnailRules, TheLongerSideBecomesEightyAndNeitherSideIsZero) {
    struct Case {
        QSize picture, thumb;
    };
    // 800 x 200 becomes 80 wide and 200 * 80 / 800 = 20 high. 100 x 1 would give a height of 0.8,
    // which is raised to 1. Pictures with both sides up to 80 keep their size, and an empty side
    // gives the invalid default QSize.
    const Case cases[] = {
        {{60, 40}, {60, 40}}, {{800, 200}, {80, 20}}, {{100, 1}, {80, 1}},   {{1, 100}, {1, 80}},
        {{80, 80}, {80, 80}}, {{79, 79}, {79, 79}},   {{80, 10}, {80, 10}},  {{0, 10}, {}},
        {{40000, 30000}, {80, 60}},
    };
    for (const Case& c : cases) EXPECT_EQ(ThumbSize(c.picture), c.thumb) << c.picture.width() << "x" << c.picture.height();
    // The check box is drawn 13 x 13 at (+5, bottom - 16); a click ticks from +5 to +14 and from bottom - 16 to
    // bottom - 7, both ends in.
    const QRect icon(100, 200, 80, 80);
    // The bottom is y + height = 280, not QRect::bottom(), which is 279: 280 - 16 = 264 for the
    // top of the box, and 280 - 7 = 273 for the last row that takes a click.
    EXPECT_EQ(ThumbnailCheckBoxRect(icon), QRect(105, 264, 13, 13));
    const QRect hit = ThumbnailCheckHitRect(icon);
    EXPECT_TRUE(hit.contains(105, 264) && hit.contains(114, 273));
    EXPECT_FALSE(hit.contains(104, 264) || hit.contains(115, 264) || hit.contains(105, 263) || hit.contains(105, 274));
    // The mark sits 15 pixels left of the right edge and 5 below the top: 100 + 80 - 15 = 165, and
    // 200 + 5 = 205.
    EXPECT_EQ(ThumbnailDeletedMarkPos(icon), QPoint(165, 205));
}

TEST(ThumbnailLoader, RealPicturesAreShrunkAndOnlyFilesUpToFiveMiBAreRead) {
    ThumbnailVolume v;
    ASSERT_NO_FATAL_FAILURE(v.Build());
    CFileNode* exact = v.Find("Pictures/Exact size.jpg");
    CFileNode* big = v.Find("Pictures/Big size.jpg");
    CFileNode* small = v.Find("Pictures/Small red.png");
    CFileNode* wide = v.Find("Pictures/Holiday/Wide view.jpg");
    CFileNode* notes = v.Find("Pictures/Not a picture.jpg");
    for (CFileNode* n : {exact, big, small, wide, notes}) ASSERT_NE(n, nullptr);
    // The two sizes are checked first because the test depends on them: 5 * 1024 * 1024 = 5242880
    // is exactly at the limit and must still be read, while 6291456 is above it.
    ASSERT_EQ(exact->GetProperties()->GetFileSize(), 5242880);
    ASSERT_EQ(big->GetProperties()->GetFileSize(), 6291456);

    CThumbnailLoader loader;
    // The device is set before the first hint, as the loader may start extracting as soon as
    // something is queued.
    loader.SetDevice(v.device.get());
    loader.Hint({exact, big, small, wide, notes});
    ASSERT_TRUE(WaitForEntries(loader, {exact, big, small, wide, notes}));
    QImage image;
    ASSERT_TRUE(loader.Cached(exact, &image));
    EXPECT_EQ(image.size(), QSize(80, 60)) << "640 x 480 read through the writer from the volume";
    ASSERT_TRUE(loader.Cached(small, &image));
    EXPECT_EQ(image.size(), QSize(60, 40));
    // At 60 x 40 the picture is not scaled, so its middle pixel must have the exact colour. The
    // mask drops the alpha byte.
    EXPECT_EQ(image.pixelColor(30, 20).rgb() & 0xFFFFFF, 0xFF0000u) << "the file's own pixels";
    ASSERT_TRUE(loader.Cached(wide, &image));
    EXPECT_EQ(image.size(), QSize(80, 20));
    ASSERT_TRUE(loader.Cached(big, &image));
    EXPECT_TRUE(image.isNull()) << "6 MiB gets the type icon";
    ASSERT_TRUE(loader.Cached(notes, &image));
    EXPECT_TRUE(image.isNull()) << "not a picture";
    // The four are exact, small, wide and notes. The last one is read too, because its name and
    // size pass and only decoding shows that it holds no picture.
    EXPECT_EQ(loader.Extractions(), 4) << "the 6 MiB file is never read";

    // Entries stay: hinting the same files again reads nothing.
    loader.Hint({exact, notes});
    // The null entry of notes keeps it out of the queue just as the real thumbnail of exact does;
    // without that, a broken file would be read again at every hint.
    EXPECT_TRUE(loader.QueuedNodes().empty());
    EXPECT_EQ(loader.Extractions(), 4);
}

TEST(ThumbnailLoader, EncryptedFilesAreNeverExtractedAndOtherFilesOncePerShowing) {
    FileTreeHandle<CFileSystemNode> root(CreateFileSystemNode());
    CFileSystemNode* c = AddPartition(root.get(), "C");
    CFileNode* folder = AddFolder(c, "Photos");
    CFileNode* secret = AddFile(folder, "secret.jpg", 1000, kAttrEncrypted);
    CFileNode* text = AddFile(folder, "text.jpg", 1000);
    // The extractor below refers to this vector and its lock, so both are declared before the list
    // and outlive the loader inside it.
    std::vector<const CFileNode*> extracted;
    std::mutex lock;
    CFileListCtrl list;
    list.resize(500, 300);
    list.show();
    // Set before the folder is shown, so no file goes through the normal extraction. It reports
    // success but writes text, which leaves a cached entry with a null image.
    list.Loader().SetExtractor([&](CFileNode* n, const std::string& path, IFileRecoverCallback*) {
        std::lock_guard<std::mutex> g(lock);
        extracted.push_back(n);
        WriteFileBytes(path, "plain text, no picture");
        return true;
    });
    list.ShowDirectory(root.get(), folder);
    list.OnCommand(CFileListCtrl::kViewThumbnail);
    ASSERT_EQ(list.Mode(), 2);
    // The encrypted file gets an entry as well, although the extractor is not called for it;
    // otherwise this wait would fail.
    ASSERT_TRUE(WaitForEntries(list.Loader(), {secret, text}));
    // A switch of view that lands while a file is being extracted may start that file again; once both are cached,
    // further hints extract nothing.
    size_t shown = 0;
    {
        std::lock_guard<std::mutex> g(lock);
        ASSERT_FALSE(extracted.empty());
        // If every recorded extraction is of the text file, none was of the encrypted one.
        EXPECT_EQ(std::count(extracted.begin(), extracted.end(), text), static_cast<long>(extracted.size()));
        shown = extracted.size();
    }
    list.Thumbnails().SendCacheHint();
    list.Thumbnails().SendCacheHint();
    // Gives a wrongly queued file time to reach the extractor before the count is compared.
    QTest::qWait(50);
    {
        std::lock_guard<std::mutex> g(lock);
        EXPECT_EQ(extracted.size(), shown);
    }
    // Another showing of the folder starts afresh.
    list.ShowDirectory(root.get(), folder);
    ASSERT_TRUE(WaitForEntries(list.Loader(), {secret, text}));
    // Held to the end of the test, but declared after the list, so it is released before the list
    // is destroyed and cannot block a loader thread that is in the extractor.
    std::lock_guard<std::mutex> g(lock);
    EXPECT_GT(extracted.size(), shown);
    EXPECT_EQ(std::count(extracted.begin(), extracted.end(), secret), 0);
}

TEST(ThumbnailLoader, SixtyHintsLeaveTheFortyNewestAndTheReportViewQueuesNothing) {
    FileTreeHandle<CFileSystemNode> root(CreateFileSystemNode());
    CFileSystemNode* c = AddPartition(root.get(), "C");
    CFileNode* folder = AddFolder(c, "Many");
    std::vector<CFileNode*> files;
    // One file to keep the loader busy, and sixty to fill the queue.
    for (int i = 0; i < 61; ++i) files.push_back(AddFile(folder, "f" + std::to_string(i) + ".jpg", 100));
    // The loader is held inside its first extraction, so nothing else leaves the queue meanwhile.
    std::mutex lock;
    std::condition_variable changed;
    bool inside = false;
    bool release = false;
    CThumbnailLoader loader;
    loader.SetExtractor([&](CFileNode*, const std::string&, IFileRecoverCallback*) {
        std::unique_lock<std::mutex> g(lock);
        inside = true;
        changed.notify_all();
        // The wait gives up the lock while it sleeps, so the test can see inside and later set
        // release.
        changed.wait(g, [&] { return release; });
        return false;
    });
    loader.Hint({files[60]});
    {
        std::unique_lock<std::mutex> g(lock);
        // File 60 must have left the queue before the others are hinted, or it could still take
        // one of the places counted below.
        changed.wait(g, [&] { return inside; });
    }
    loader.Hint({files.begin(), files.begin() + 60});
    const std::vector<CFileNode*> queued = loader.QueuedNodes();
    ASSERT_EQ(queued.size(), 40u);
    // The last hinted file comes first: queued[0] is file 59 and queued[39] is file 20. Files 0 to
    // 19 have been pushed out.
    for (size_t i = 0; i < queued.size(); ++i) EXPECT_EQ(queued[i], files[59 - i]) << i;
    // Hints of queued nodes add nothing.
    loader.Hint({files[59], files[30]});
    // The order is compared too, so a repeated hint does not move a node to the front either.
    EXPECT_EQ(loader.QueuedNodes(), queued);
    {
        std::lock_guard<std::mutex> g(lock);
        // The extractor waits for this flag alone and knows nothing of a stop, so it has to be let
        // go before Stop() can see the thread end.
        release = true;
    }
    changed.notify_all();
    loader.Stop();
    EXPECT_TRUE(loader.Exited());

    CFileListCtrl list;
    list.resize(500, 300);
    list.show();
    list.ShowDirectory(root.get(), folder);
    // The list starts in report mode, the state in which the hint below has to be ignored.
    ASSERT_EQ(list.Mode(), 1);
    bool extractedAny = false;
    list.Loader().SetExtractor([&](CFileNode*, const std::string&, IFileRecoverCallback*) { return extractedAny = true; });
    list.OnThumbnailCacheHint(0, 60);
    EXPECT_TRUE(list.Loader().QueuedNodes().empty());
    QTest::qWait(250);
    EXPECT_FALSE(extractedAny) << "hints while the report list is shown";
}

TEST(ThumbnailView, AfterASortEachRowDrawsItsOwnNodesEntry) {
    ThumbnailVolume v;
    ASSERT_NO_FATAL_FAILURE(v.Build());
    CFileSelectCtrlContainer browser;
    browser.resize(900, 500);
    browser.show();
    CFileListCtrl* list = browser.List();
    list->SetDevice(v.device.get());
    browser.Tree()->SetRootNode(v.root.get());
    ASSERT_TRUE(list->SelectFileNode(v.Find("Pictures/Small red.png")));
    list->OnCommand(CFileListCtrl::kViewThumbnail);
    // A copy, so that the later sorts do not disturb the nodes waited for.
    std::vector<const CFileNode*> shown(list->ShownNodes().begin(), list->ShownNodes().end());
    ASSERT_EQ(shown.size(), 4u);
    ASSERT_TRUE(WaitForEntries(list->Loader(), shown));
    const auto pictureRows = [&] {
        std::vector<std::pair<std::string, bool>> rows;
        for (int r = 0; r < static_cast<int>(shown.size()); ++r) {
            QImage image;
            // The result needs no check: without an entry the image stays null and the row counts
            // as having no picture.
            list->Loader().Cached(list->GetNodeAt(r), &image);
            rows.emplace_back(list->GetNodeAt(r)->GetProperties()->GetName(), !image.isNull());
        }
        return rows;
    };
    const std::map<std::string, bool> expected{{"Big size.jpg", false}, {"Exact size.jpg", true}, {"Not a picture.jpg", false}, {"Small red.png", true}};
    // Each pass changes the column, and the direction with it, so the rows are rearranged while
    // the cache stays as it is. An entry kept by row number would then show up under the wrong
    // name.
    for (int column : {0, 1, 0}) {
        list->SortShownNodes(column, column == 0);
        for (const auto& [name, picture] : pictureRows()) EXPECT_EQ(picture, expected.at(name)) << name;
    }
    // The row of the small red picture paints it, whatever place the sort gave it.
    const int row = list->Model().RowOf(v.Find("Pictures/Small red.png"));
    // Pending layout and paint events run first, so that the icon rectangle matches what the
    // viewport draws.
    QApplication::processEvents();
    const QImage shot = list->Thumbnails().viewport()->grab().toImage();
    const QRect icon = list->Thumbnails().IconRect(list->Model().index(row, 0));
    // The middle is sampled because a 60 x 40 picture does not fill the whole square.
    EXPECT_EQ(shot.pixelColor(icon.center()).rgb() & 0xFFFFFF, 0xFF0000u);
    // The view's check-box square ticks the file.
    const QRect hit = ThumbnailCheckHitRect(icon);
    QTest::mouseClick(list->Thumbnails().viewport(), Qt::LeftButton, {}, hit.center());
    EXPECT_EQ(CheckOf(v.Find("Pictures/Small red.png")), kCheckFull);
}

TEST(ThumbnailView, ClosingDuringASlowExtractionEndsSoonAndTheTreeCanGoAtOnce) {
    ThumbnailVolume v;
    ASSERT_NO_FATAL_FAILURE(v.Build());
    // Declared between the volume and the list, so that even an early return destroys the list
    // before the device it reads from.
    SlowDevice slow(v.device.get(), std::chrono::milliseconds(50));
    CFileNode* exact = v.Find("Pictures/Exact size.jpg");
    ASSERT_NE(exact, nullptr);
    auto list = std::make_unique<CFileListCtrl>();
    list->resize(600, 400);
    list->show();
    list->SetDevice(&slow);
    list->ShowDirectory(v.root.get(), exact->GetParent());
    list->OnCommand(CFileListCtrl::kViewThumbnail);
    // 5 MiB in 64 KiB blocks at 50 ms each would take four seconds.
    ASSERT_TRUE(QTest::qWaitFor([&] { return slow.Reads() >= 3; }, 20000));
    const auto start = std::chrono::steady_clock::now();
    // The list goes first, as its loader may still be using a node of the tree that the next line
    // frees.
    list.reset();
    v.root.reset();
    const auto took = std::chrono::steady_clock::now() - start;
    // After three of the 80 blocks, 77 remain, or 3850 ms. Staying under 3500 ms therefore means
    // that the extraction was cut short and not simply waited for.
    EXPECT_LT(took, std::chrono::milliseconds(3500));
}
