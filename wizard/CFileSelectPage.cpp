// The file page: the browser under a tab strip, the category boxes above it, the totals and buttons below.
#include "wizard/CFileSelectPage.h"

#include <QFile>
#include <QPainter>

#include "app/UiHelpers.h"
#include "app/dialogs/CPreviewLoadingDlg.h"
#include "app/controls/CTextCenterButtonPlusBlue.h"
#include "app/controls/CTextSmallIconButtonPlus.h"
#include "engine/model/CFileNode.h"
#include "engine/model/IFileProperties.h"
#include "platform/ui/DialogBase.h"
#include "platform/ui/MainWindow.h"
#include "platform/ui/Resources.h"
#include "platform/ui/Text.h"
#include "platform/ui/WinTypes.h"
#include "views/browser/CFileListCtrl.h"
#include "views/browser/CFileSelectCtrlContainer.h"
#include "views/browser/CFileTreeCtrl.h"
#include "views/preview/CFilePreViewDlg.h"
#include "views/preview/CRtfPreviewerDlg.h"
#include "views/preview/CTempPathNameSignle.h"
#include "views/preview/DocumentProbes.h"
#include "views/preview/OfficeViewer.h"
#include "views/properties/CPropertiesDlg.h"
#include "views/search/CFindFileDlg.h"
#include "views/search/CSearchFileDlg.h"
#include "views/search/SearchRules.h"
#include "wizard/CFileSelectController.h"
#include "wizard/CRecoveryModeSelectPage.h"
#include "wizard/CWizardSheet.h"
#include "wizard/SingleFileRecovery.h"
#include "wizard/WizardStrings.h"
#include "wizard/rules/PreviewRules.h"
#include "wizard/rules/RecoveryRun.h"
#include "wizard/rules/TargetFileSystem.h"

using velta::ui::LoadStr;
using velta::ui::Qs;

namespace {

// Shows one owned file tree through three views: the folder tree, its file list and a search
// results list on a second tab. Clicks on boxes, buttons and menus meet in OnCommand, which
// changes the filter, the ticks or the view. The views hold plain pointers into m_root, so
// ClearTrees empties them before the root is freed, and ShowTree sets the device and filter before
// it hands over a new root. Ticks live in the nodes, and the totals are recomputed from the root
// after a change. The controller supplies the device and the results of a recovery.
struct BoxPlace {
    int x, y, width;
};
// In the order of the ids 1054 to 1066, captioned from kStrFirstCategoryBox on.
constexpr BoxPlace kBoxes[kCategoryBoxCount] = {
    {48, 4, 65},   {123, 4, 58}, {123, 27, 47}, {172, 27, 47}, {221, 27, 97}, {325, 4, 58}, {325, 27, 51},
    {378, 27, 52}, {432, 27, 97}, {536, 4, 58}, {536, 27, 51}, {589, 27, 52}, {643, 27, 97},
};
constexpr int kBoxHeight = 21;
constexpr QColor kPanel(0xCD, 0xCD, 0xCD);
constexpr QColor kBoxText(0x2E, 0x58, 0x78);
constexpr QColor kSeparator(0x83, 0x83, 0x87);
constexpr int kBottomBand = 40;  // the height of Find File and State
// Also the space kept between the totals text and Find File.
constexpr int kButtonGap = 4;

// One row per button. The constructor builds m_buttons in the order of the rows, and Button finds
// a button by the index of its row, so the two arrays must keep the same order and length.
struct ButtonSpec {
    int id;
    bool smallIcon;
    int firstBitmap;
    int caption;
};
// The first of each button's four bitmaps (normal, hover, pressed, disabled).
constexpr int kFindFileBitmaps = 180;
// A base covers four numbers in a row: Search uses 184 to 187, and Preview starts at 188.
constexpr int kSearchBitmaps = 184;
constexpr int kPreviewBitmaps = 188;
constexpr int kThumbnailBitmaps = 173;
constexpr int kSelectAllBitmaps = 495;
constexpr int kDeselectAllBitmaps = 499;
constexpr int kStateBitmaps = 491;
constexpr ButtonSpec kButtons[7] = {
    {CFileSelectPage::kFindFile, true, kFindFileBitmaps, kStrFindFile},
    {CFileSelectPage::kSearch, true, kSearchBitmaps, kStrSearch},
    {CFileSelectPage::kPreview, false, kPreviewBitmaps, kStrPreview},
    {CFileSelectPage::kThumbnail, false, kThumbnailBitmaps, kStrThumbnail},
    {CFileSelectPage::kSelectAll, false, kSelectAllBitmaps, kStrSelectAll},
    {CFileSelectPage::kDeselectAll, false, kDeselectAllBitmaps, kStrDeselectAll},
    {CFileSelectPage::kState, true, kStateBitmaps, kStrState},
};

// The format must take the size text first and the count second, as the arguments are passed in
// that order. A result longer than 127 characters is cut to fit the buffer.
std::string Printf(const std::string& format, const std::string& size, int count) {
    char text[128];
    std::snprintf(text, sizeof text, format.c_str(), size.c_str(), count);
    return text;
}

}  // namespace

// Builds the child controls once and wires them to SendCommand and RecountTotals; positions are
// left to LayoutChildren. The page has no tree yet, so the selection line starts as "No file
// selected".
CFileSelectPage::CFileSelectPage(QWidget* parent) : CWizardPage(parent), m_tabs(this) {
    velta::ui::SetDlgCtrlID(&m_tabs, kTabStrip);
    m_container = new CFileSelectCtrlContainer;
    m_tabs.AddPage(m_container);
    m_searchList = new CFileListCtrl;
    m_tabs.AddPage(m_searchList);
    m_searchList->SetTree(m_container->Tree());
    // The results list shows no thumbnails; that is also how it knows to offer "Locate in the main list".
    m_searchList->EnableThumbnails(false);
    // Both tab pages exist from here on, but only the browser gets a tab. OnSearch adds the tab
    // for page 1 when there are results to show.
    m_tabs.AddTab(LoadStr(kStrFilesTab), 0);
    m_tabs.SelectTab(0);
    // Both lists and the tree can change ticks on the same nodes, so each of them triggers a
    // recount of the whole root.
    for (CFileListCtrl* list : {m_container->List(), m_searchList}) {
        connect(list, &CFileListCtrl::checksChanged, this, [this] { RecountTotals(); });
        connect(list, &CFileListCtrl::commandForPage, this, [this](int id) { SendCommand(id); });
    }
    connect(m_container->Tree(), &CFileTreeCtrl::checksChanged, this, [this] { RecountTotals(); });
    connect(m_container->Tree(), &CFileTreeCtrl::commandForPage, this, [this](int id) { SendCommand(id); });

    for (int i = 0; i < kCategoryBoxCount; ++i) {
        QCheckBox& box = m_checkBoxes[static_cast<size_t>(i)];
        box.setParent(this);
        box.setText(Qs(LoadStr(kStrFirstCategoryBox + i)));
        QPalette palette = box.palette();
        palette.setColor(QPalette::WindowText, kBoxText);
        box.setPalette(palette);
        // The ids follow the loop index without gaps, which lets OnCommand recognise a box by a
        // range test and Box find it by index.
        const int id = kBoxAllFile + i;
        velta::ui::SetDlgCtrlID(&box, id);
        // The clicked signal comes from the user only. SyncBoxes calls setChecked, which would
        // send commands of its own if toggled were used here.
        connect(&box, &QCheckBox::clicked, this, [this, id] { SendCommand(id); });
    }
    for (size_t i = 0; i < m_buttons.size(); ++i) {
        const ButtonSpec& b = kButtons[i];
        const int f = b.firstBitmap;
        if (b.smallIcon) m_buttons[i] = std::make_unique<CTextSmallIconButtonPlus>(f, f + 1, f + 2, f + 3, b.caption);
        else m_buttons[i] = std::make_unique<CTextCenterButtonPlusBlue>(f, f + 1, f + 2, f + 3, b.caption);
        m_buttons[i]->setParent(this);
        RouteClicks(m_buttons[i].get(), b.id);
    }
    m_totalsFont = QFont(QStringLiteral("Arial"));
    m_totalsFont.setPixelSize(15);
    m_selectionText = LoadStr(kStrNoFileSelected);
    SyncBoxes();
}

// The views let go of their nodes while they still exist; the members, m_root among them, are
// destroyed only after this body.
CFileSelectPage::~CFileSelectPage() { ClearTrees(); }

IWizardPageController* CFileSelectPage::GetController() { return m_controller; }

CFileListCtrl& CFileSelectPage::FileList() { return *m_container->List(); }

// Returns null for an id without a row in kButtons. The layout code uses the result unchecked, so
// an id placed there needs its row.
CButtonPlus* CFileSelectPage::Button(int id) const {
    for (size_t i = 0; i < m_buttons.size(); ++i) {
        if (kButtons[i].id == id) return m_buttons[i].get();
    }
    return nullptr;
}

// Copies the box states from m_boxes to the widgets, never back. Code that changes m_boxes calls
// this afterwards to make the change visible.
void CFileSelectPage::SyncBoxes() {
    for (int i = 0; i < kCategoryBoxCount; ++i) {
        QCheckBox& box = m_checkBoxes[static_cast<size_t>(i)];
        box.setChecked(m_boxes.checked[static_cast<size_t>(i)]);
        box.setEnabled(m_boxes.enabled[static_cast<size_t>(i)]);
    }
}

void CFileSelectPage::LayoutChildren(int w, int h) {
    LoadCategoryFlags();
    // The browser leaves a bottom band as high as the tallest buttons there.
    m_tabs.setGeometry(49, 52, w - 98, h - 52 - kBottomBand);
    // The box for all files is disabled while it is ticked, so a click cannot untick it. This
    // comes after the flags are loaded, because it depends on them, and before SyncBoxes, which
    // passes it to the widget.
    m_boxes.enabled[FileCategoryBoxes::Index(kBoxAllFile)] = !m_boxes.Checked(kBoxAllFile);
    for (int i = 0; i < kCategoryBoxCount; ++i) {
        m_checkBoxes[static_cast<size_t>(i)].setGeometry(kBoxes[i].x, kBoxes[i].y, kBoxes[i].width, kBoxHeight);
    }
    SyncBoxes();
    // A button takes its size from its bitmap, so only the top left corner is chosen here.
    const auto place = [this](int id, int x, int y) { Button(id)->setGeometry(QRect(QPoint(x, y), Button(id)->BitmapSize())); };
    place(kSearch, w - 135, 5);
    place(kPreview, w - 378, h - 32);
    place(kThumbnail, w - 308, h - 32);
    place(kSelectAll, w - 223, h - 32);
    place(kDeselectAll, w - 148, h - 32);
    // Find File and State are taller than the row's other buttons: they stand left of Preview, down to the page's
    // bottom edge, clear of the category boxes and "Search files".
    const int stateX = w - 378 - kButtonGap - Button(kState)->BitmapSize().width();
    // For a width of 1000 and a State bitmap 80 wide, State starts at 1000 - 378 - 4 - 80 = 538,
    // and Find File ends at 534, 4 pixels before it.
    place(kState, stateX, h - Button(kState)->BitmapSize().height());
    place(kFindFile, stateX - kButtonGap - Button(kFindFile)->BitmapSize().width(), h - Button(kFindFile)->BitmapSize().height());
    for (int id : {kFindFile, kSearch, kPreview, kThumbnail, kSelectAll, kDeselectAll, kState}) {
        Button(id)->show();
        Button(id)->setEnabled(true);
    }
    update();
}

void CFileSelectPage::PaintBackground(QPainter& p) {
    const int w = width();
    const int h = height();
    p.save();
    p.setPen(Qt::NoPen);
    p.setBrush(kPanel);
    p.setRenderHint(QPainter::Antialiasing);
    // The rounded shape has four round corners. The plain fill from y 60 down squares off the
    // lower two, so the panel is round only at the top, behind the tabs.
    p.drawRoundedRect(QRect(43, 41, w - 86, h - 41), 5, 5);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.fillRect(QRect(43, 60, w - 86, h - 60), kPanel);
    p.setFont(m_totalsFont);
    p.setPen(Qt::black);
    p.drawText(TotalTextRect(), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, Qs(m_totalText));
    p.drawText(SelectionTextRect(), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, Qs(m_selectionText));
    p.setPen(QPen(kSeparator, 1));
    // The lines stand in the gaps between the box groups: the first box ends at 48 + 65 = 113 and
    // the next group starts at 123, so 116 lies between them.
    for (int x : {116, 320, 530}) p.drawLine(x, 3, x, 46);
    p.restore();
}

// The two totals lines share the bottom band left of Find File, the selection under the total.
QRect CFileSelectPage::TotalTextRect() const {
    // The right edge follows Find File's real position, so the rectangle is right only after
    // LayoutChildren has placed that button.
    const int right = Button(kFindFile)->geometry().left() - kButtonGap;
    // Both corner points belong to the rectangle. At a height of 600 the total takes rows 560 to
    // 579, and the selection, moved down by 20, rows 580 to 599.
    return QRect(QPoint(5, height() - kBottomBand), QPoint(right - 1, height() - kBottomBand / 2 - 1));
}

QRect CFileSelectPage::SelectionTextRect() const { return TotalTextRect().translated(0, kBottomBand / 2); }

// Takes over the root and replaces the tree shown before. A null root leaves the page empty.
void CFileSelectPage::ShowTree(FileTreeHandle<CFileSystemNode> root) {
    ClearTrees();
    if (root == nullptr) return;
    IStorageDevice* device = m_controller != nullptr ? m_controller->GetSelectedStorageDevice() : nullptr;
    FileList().SetDevice(device);
    m_searchList->SetDevice(device);
    LoadCategoryFlags();
    const CategoryFilter filter = m_boxes.Filter();
    // Filter and device are in place before SetRootNode, so the tree is never shown with the
    // settings of the one before.
    FileList().SetCategoryFilter(filter);
    m_container->Tree()->SetCategoryFilter(filter);
    m_root = std::move(root);
    m_container->Tree()->SetRootNode(m_root.get());
    SetTotalsFromRoot();
    // A results tab belongs to the old tree, and its list was emptied above, so the tab goes as
    // well.
    if (m_tabs.TabCount() > 1) m_tabs.RemoveTab(1);
    update();
}

// The order matters: the lists and the tree drop their node pointers first, and only then does
// reset free the nodes. It may be called again on an empty page.
void CFileSelectPage::ClearTrees() {
    if (m_container == nullptr) return;
    FileList().ClearList();
    m_searchList->ClearList();
    m_container->Tree()->SetRootNode(nullptr);
    m_root.reset();
    m_totalText.clear();
    m_selectionText = LoadStr(kStrNoFileSelected);
}

// Hands the boxes' switches to the sheet and to the mode page together, so that both hold the same
// choice. Without a sheet nothing is stored.
void CFileSelectPage::StoreCategoryFlags() {
    const CategorySwitches switches = m_boxes.Store();
    if (CWizardSheet* sheet = CWizardSheet::GetInstance()) {
        sheet->SetCategorySwitches(switches);
        sheet->ModePage().SetSwitches(switches);
    }
}

// Without a sheet m_boxes keeps its state; the widgets are brought in line with it either way.
void CFileSelectPage::LoadCategoryFlags() {
    if (CWizardSheet* sheet = CWizardSheet::GetInstance()) m_boxes.Load(sheet->GetCategorySwitches());
    SyncBoxes();
}

void CFileSelectPage::SetTotalsFromRoot() {
    FileStatistics stats{};
    // The calls run from left to right: statistics are read only after a successful recompute. If
    // there is no root or either call fails, the totals show zero files, not a half-filled result.
    if (m_root == nullptr || !m_root->RecomputeStatistics() || !m_root->GetStatistics(&stats)) stats = {};
    m_totalText = Printf(LoadStr(kStrTotalFiles), FormatByteSize(static_cast<int64_t>(stats.totalSize)), static_cast<int>(stats.files));
    // A new tree or filter keeps the ticks the files already carry.
    m_selectionText = stats.checkedFiles == 0 ? LoadStr(kStrNoFileSelected)
                                              : Printf(LoadStr(kStrSelectedFiles), FormatByteSize(static_cast<int64_t>(stats.checkedSize)),
                                                       static_cast<int>(stats.checkedFiles));
}

// Called after ticks may have changed. The figures come from the whole root, so they also count
// files outside the folder or tab in view.
void CFileSelectPage::RecountTotals() {
    if (m_root == nullptr) return;
    m_root->RecomputeStatistics();
    FileStatistics stats{};
    m_root->GetStatistics(&stats);
    m_totalText = Printf(LoadStr(kStrTotalFiles), FormatByteSize(static_cast<int64_t>(stats.totalSize)), static_cast<int>(stats.files));
    // A recount always names the ticked files, none included; "No file selected" belongs to a fresh tree or filter.
    m_selectionText = Printf(LoadStr(kStrSelectedFiles), FormatByteSize(static_cast<int64_t>(stats.checkedSize)),
                             static_cast<int>(stats.checkedFiles));
    update();
}

void CFileSelectPage::ApplyCategoryFilter() {
    // With no box ticked the method stops before it touches the views, so the last filter and its
    // files stay on screen.
    if (!m_boxes.AnyChecked()) {
        ShowMessageBox(MB_INFORMATION_ICON, MB_BUTTON_OK, m_messageBox, nullptr, LoadStr(kStrSelectFileType), 0);
        return;
    }
    const CategoryFilter filter = m_boxes.Filter();
    FileList().SetCategoryFilter(filter);
    m_container->Tree()->SetCategoryFilter(filter);
    // Both lists are emptied, because their rows were chosen under the old filter.
    FileList().ClearList();
    m_searchList->ClearList();
    // Setting the same root again makes the tree start over under the new filter. The nodes are
    // kept, and with them the ticks.
    if (m_root != nullptr) m_container->Tree()->SetRootNode(m_root.get());
    SetTotalsFromRoot();
    if (m_tabs.TabCount() > 1) m_tabs.RemoveTab(1);
    update();
}

// Mode 1 is the view from which the button offers thumbnails. The mode is read again after the
// command, so if the list stays in mode 1 the caption stays "Thumbnail" too.
void CFileSelectPage::OnThumbnail() {
    CFileListCtrl& list = FileList();
    const int before = list.Mode();
    list.OnCommand(before == 1 ? CFileListCtrl::kViewThumbnail : CFileListCtrl::kViewList);
    // The caption follows what the list shows now.
    Button(kThumbnail)->setText(Qs(LoadStr(list.Mode() == 1 ? kStrThumbnail : kStrDetails)));
    Button(kThumbnail)->update();
}

void CFileSelectPage::OnFindFile() {
    // The dialog works with the main list, whichever tab is in front.
    CFindFileDlg find(m_root.get(), &FileList());
    find.DoModal();
}

// Cancel keeps the earlier results tab. OK replaces it, so there is at most one, always at index
// 1, the number that OnLocate and SelectedFileNode test for.
void CFileSelectPage::OnSearch() {
    SearchFileResult result;
    CSearchFileDlg search(m_root.get(), m_container->Tree()->SelectedNode(), &result);
    if (search.DoModal() == velta::ui::IDOK) {
        if (m_tabs.TabCount() > 1) m_tabs.RemoveTab(1);
        m_tabs.AddTab(SearchTabTitle(search.GetSearchName()), 1);
        m_tabs.SelectTab(1);
        m_searchList->ShowFileList(m_root.get(), result.files);
    }
    // The recount runs after Cancel too.
    RecountTotals();
}

// Goes from a search result to the same file in the browser, so it acts only while the results tab
// is selected.
void CFileSelectPage::OnLocate() {
    if (m_tabs.GetSelectedTab() != 1) return;
    const int selected = m_searchList->GetSelectedIndex();
    CFileNode* file = m_searchList->GetNodeAt(selected);
    if (file == nullptr) return;
    // The parent folder is located before SelectFileNode, since the file can be picked in the main
    // list only when that list shows its folder.
    m_container->Tree()->Tree().LocateNodeInTree(file->GetParent());
    m_container->Tree()->RefreshAllCheckImages();
    m_container->Tree()->Tree().setFocus();
    m_tabs.SelectTab(0);
    FileList().SelectFileNode(file);
}

// A null node, as when nothing is selected, opens no dialog. The dialog borrows the node while it
// is modal.
void CFileSelectPage::ShowProperties(const CFileNode* node) {
    if (node == nullptr) return;
    CPropertiesDlg dlg(this);
    dlg.m_node = node;
    dlg.DoModal();
}

// Returns true for an id it has dealt with and false for one it does not know; only State passes
// on the list's own answer.
bool CFileSelectPage::OnCommand(int id) {
    if (id >= kBoxAllFile && id <= kBoxVideoOther) {
        // Qt has already flipped the clicked box. Click decides what that means for the whole set,
        // and SyncBoxes then runs in either case, so the widgets show the set's decision and not
        // the raw click.
        if (m_boxes.Click(id, Box(id).isChecked())) ApplyCategoryFilter();
        SyncBoxes();
        return true;
    }
    switch (id) {
    case kSelectAll:
    case kDeselectAll:
        // Ticks the files of the main list, even when the results tab is in front. The totals are
        // recounted here directly.
        FileList().CheckAllFiles(id == kSelectAll);
        RecountTotals();
        return true;
    case kThumbnail: OnThumbnail(); return true;
    case kFindFile: OnFindFile(); return true;
    case kState: return FileList().OnCommand(CFileListCtrl::kStateButton);
    case kSearch: OnSearch(); return true;
    case kMenuLocate: OnLocate(); return true;
    case kFolderProperties: ShowProperties(m_container->Tree()->SelectedNode()); return true;
    case kMenuFileProperties: ShowProperties(SelectedFileNode()); return true;
    case kPreview:
    case kMenuPreview: OnPreview(); return true;
    case kMenuRecover: OnRecoverFile(); return true;
    default: return false;
    }
}

// The refusal is the id of the message to show, and 0 means the file can be previewed. The node
// must not be null; OnPreview checks that first.
bool CFileSelectPage::CanPreview(CFileNode* node) {
    const int refusal = PreviewRefusal(node->GetProperties());
    if (refusal == 0) return true;
    ShowMessageBox(MB_INFORMATION_ICON, MB_BUTTON_OK, m_messageBox, nullptr, LoadStr(refusal), 0);
    return false;
}

void CFileSelectPage::OnPreview() {
    // A double click while a preview is open is not a second preview.
    if (m_previewing) return;
    CFileNode* node = SelectedFileNode();
    if (node == nullptr) {
        ShowMessageBox(MB_INFORMATION_ICON, MB_BUTTON_OK, m_messageBox, nullptr, LoadStr(kStrSelectFileToPreview), 0);
        return;
    }
    if (!CanPreview(node)) return;
    // Read into memory where it fits; a file only in the scratch folder placed off the source, or none at all.
    const int64_t size = node->GetProperties()->GetFileSize();
    velta::views::ShownFile shown;
    if (!shown.Make(size > 0 ? static_cast<uint64_t>(size) : 0, "~@!", ".doc")) {
        ShowMessageBox(MB_INFORMATION_ICON, MB_BUTTON_OK, m_messageBox, nullptr, LoadStr(kStrOwnFilesNowhere), 0);
        return;
    }
    // The path is a reference into shown, which therefore has to outlive the loading dialog and
    // the viewers below.
    const std::string& path = shown.Path();
    // Set only after the early returns, so none of them has to clear it. From here the code runs
    // through to the reset at the end.
    m_previewing = true;
    IStorageDevice* device = m_controller != nullptr ? m_controller->GetSelectedStorageDevice() : nullptr;
    CPreviewLoadingDlg loading(this, device, node, path);
    loading.SetTargetDescriptor(shown.Descriptor());
    // Any other result, such as a cancelled load, opens no viewer and shows no message from here.
    if (loading.DoModal() == velta::ui::IDOK) {
        const std::string name = node->GetProperties()->GetName();
        // The viewer is chosen from the loaded content and the file's name, so this has to wait
        // until loading has filled the path.
        const PreviewViewer viewer = ChoosePreviewViewer(velta::views::IsRtfFile(path), velta::views::IsOfficeCompoundFile(path), name);
        if (viewer == PreviewViewer::Rtf) {
            CRtfPreviewerDlg rtf(this);
            rtf.SetFilePath(path);
            rtf.SetTitle(name);
            rtf.DoModal();
        } else if (viewer == PreviewViewer::OfficeChecked || viewer == PreviewViewer::OfficeUnchecked) {
            OpenInOfficeViewer(shown, name, viewer == PreviewViewer::OfficeUnchecked);
        } else {
            // An invalid Office document gets a warning first and then the general preview, like a
            // file of any other type.
            if (viewer == PreviewViewer::InvalidOffice) {
                ShowMessageBox(MB_WARNING_ICON, MB_BUTTON_OK, m_messageBox, nullptr, LoadStr(kStrInvalidOfficeDocument), 0);
            }
            CFilePreViewDlg preview(this);
            preview.SetFilePath(path);
            preview.SetTitle(name);
            preview.DoModal();
        }
    }
    m_previewing = false;
}

void CFileSelectPage::OpenInOfficeViewer(const velta::views::ShownFile& shown, const std::string& name, bool skipCheck) {
    // Content that already lies in a file is opened where it is, without a second copy.
    if (!shown.InMemory()) {
        velta::views::OpenInExternalViewer(shown.Path(), name, skipCheck);
        return;
    }
    // A program of its own reads a file by name: the one copy the preview makes, in the scratch folder.
    CTempPathNameSignle* temp = CTempPathNameSignle::GetInstance();
    const std::string path = temp->NewTempFileName();
    if (path.empty()) {
        ShowMessageBox(MB_INFORMATION_ICON, MB_BUTTON_OK, m_messageBox, nullptr, LoadStr(kStrOwnFilesNowhere), 0);
        return;
    }
    QFile file(QString::fromStdString(path));
    const QByteArray bytes = shown.Bytes();
    // The viewer starts only if every byte was written and flushed, so it does not open a partial
    // document. The file is closed first, as another program is about to read it.
    if (file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.flush()) {
        file.close();
        velta::views::OpenInExternalViewer(path, name, skipCheck);
    }
    // Runs after a failed write as well, so a partial copy does not stay in the scratch folder.
    temp->DeleteTempFile(path);
}

bool CFileSelectPage::CheckFreeSpace(const std::string& targetPath) {
    // Kept for ShowSaveDialog too, which shows the path of the last check as the save path.
    m_targetPath = targetPath;
    const TargetFileSystem target = targetPath.empty() ? TargetFileSystem{} : ReadTargetFileSystem(targetPath);
    // A target that cannot be read counts as 0 bytes free, and the need then falls back to the sum
    // from SetBytesToWrite. Otherwise whole blocks count: with blocks of 4096 bytes, a file of
    // 5000 bytes takes 8192.
    m_freeBytes = target.error == 0 ? target.availableBytes : 0;
    // What the files take there, in whole blocks with their folders, not the sum of their sizes.
    const uint64_t needed = target.error == 0 && Root() != nullptr ? BytesOnTarget(Root(), target.blockBytes) : m_bytesToWrite;
    if (HasEnoughFreeSpace(needed, target)) return true;
    ShowMessageBox(MB_WARNING_ICON, MB_BUTTON_OK, m_messageBox, nullptr, LoadStr(kStrNotEnoughFreeSpace), 0);
    return false;
}

void CFileSelectPage::ShowSaveDialog() {
    RecountTotals();  // a recovery leaves the ticks as they were
    if (m_controller == nullptr) return;
    m_saveDialog.Open();
    // The dialog is a member used again for each run, so the folders of the previous run are
    // removed before the new ones are added.
    m_saveDialog.m_outputFolders.clear();
    for (int i = 0; i < m_controller->GetOutputFolderCount(); ++i) m_saveDialog.m_outputFolders.push_back(m_controller->GetOutputFolder(i));
    m_saveDialog.m_outputFolderCount = m_controller->GetOutputFolderCount();
    m_saveDialog.SetSavePath(m_targetPath);
    m_saveDialog.SetResult(m_controller->GetRecoveredCount(), m_controller->GetToRecoverCount(),
                           m_controller->GetFailures());
    // Layout comes after the folders, path and counts are set, and before the dialog is shown.
    m_saveDialog.LayoutControls();
    m_saveDialog.ShowCentred(this);
}

// Reads from the list in front, so Preview, Recover and Properties act on the file the user sees
// selected. A negative index means no selection and gives null.
CFileNode* CFileSelectPage::SelectedFileNode() {
    CFileListCtrl* list = m_tabs.GetSelectedTab() == 1 ? m_searchList : &FileList();
    const int index = list->GetSelectedIndex();
    return index >= 0 ? list->GetNodeAt(index) : nullptr;
}

// Works on the selected file alone and ignores the ticks. The selection may be null and is passed
// on as it is.
void CFileSelectPage::OnRecoverFile() {
    if (m_controller == nullptr) return;
    RecoverSingleFile(this, m_messageBox, SelectedFileNode(), m_controller->GetSelectedStorageDevice(),
                      m_controller->GetSelectedDevice());
}
