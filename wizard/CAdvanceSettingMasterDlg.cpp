// The settings dialog: the pages are made in the page frame and put to their defaults, only the RAW page and its
// tab are shown, and OK stores what every page holds.
#include "wizard/CAdvanceSettingMasterDlg.h"

#include <QKeyEvent>
#include <QPainter>

#include "app/UiHelpers.h"
#include "engine/model/CScanSettings.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/Resources.h"
#include "platform/ui/Seams.h"
#include "platform/ui/Text.h"
#include "platform/ui/Window.h"
#include "wizard/WizardStrings.h"

using namespace velta::ui;
namespace ids = velta::res::advance_setting;

namespace {
// Edits the shared scan settings through four child pages. OnInitDialog loads the settings into
// m_copy and the page fields, creates the pages and then puts them to their defaults, leaving only
// the RAW page visible. OnOK gathers the values of the created pages, hidden ones included, into
// m_copy, and StoreToSettings writes them back before the dialog ends. The list of selected RAW
// types takes another way: m_copy and the RAW page hold a pointer to the settings' own vector.
constexpr ColorRef kFrameColour = RGB(137, 139, 136);
constexpr int kTabRow = 47;
constexpr int kTitleWidth = 199;
constexpr int kTitleHeight = 22;
constexpr int kStrOk = 331;
constexpr int kStrCancel = 332;
constexpr int kStrDefault = 335;
}  // namespace

CAdvanceSettingMasterDlg::CAdvanceSettingMasterDlg(int rawOnlyEnabled, QWidget* parent)
    : CSearchSuperDlg(kTemplate, parent),
      m_rawOnlyEnabled(rawOnlyEnabled),
      m_close(449, 448, 450, 451),
      m_fatTab(369, 367, 370, 368),
      m_ntfsTab(372, 374, 373, 371),
      m_commonTab(363, 366, 365, 364),
      m_rawTab(378, 376, 375, 424),
      m_titleFont(MakeFont("Arial", 17)),
      m_background(LoadSkinImage("mainbg2.png")),
      m_titleImage(LoadSkinImage("titlebk2.png")) {
    const struct {
        CTextCenterSimpleButtonPlus* button;
        int caption;
        int top, right;
    } texts[] = {{&m_ok, kStrOk, 9, 10}, {&m_cancel, kStrCancel, 9, 9}, {&m_default, kStrDefault, 10, 22}};
    // A row names top before right, while SetInsets is given right before top; keep the two orders
    // apart when changing a number.
    for (const auto& t : texts) {
        t.button->LoadBitmaps(383, 382, 381, 380);
        t.button->SetInsets(1, t.right, t.top, 1);
        t.button->setText(Qs(LoadStr(t.caption)));
    }
    BindControl(IDOK, &m_ok);
    BindControl(IDCANCEL, &m_cancel);
    BindControl(ids::kDefault, &m_default);
    BindControl(ids::kClose, &m_close);
    BindControl(ids::kFatTab, &m_fatTab);
    BindControl(ids::kNtfsTab, &m_ntfsTab);
    BindControl(ids::kCommonTab, &m_commonTab);
    BindControl(ids::kRawTab, &m_rawTab);
    BindControl(ids::kTitle, &m_title);
    SetBackgroundColor(RGB(241, 241, 241));
    SetDragByTitleBand(true);
}

// The body runs while the member pages and controls still exist. They are destroyed after it but
// before the QWidget base, each leaving its parent's child list, so Qt does not delete them a
// second time.
CAdvanceSettingMasterDlg::~CAdvanceSettingMasterDlg() { DestroyWindow(); }

void CAdvanceSettingMasterDlg::LoadFromSettings() {
    const CScanSettings& s = *GetScanSettings();
    // The values are matched to Copy by position, so this order must follow the struct's
    // declaration; two swapped uint32_t entries would still compile. The last entry is the address
    // of the settings' vector, not a copy of it.
    m_copy = {s.useBootRecords,   s.usePartitionTables, s.extensiveVolumesSearch, s.fatCheckDate,
              s.fatCheckTime,     s.fatHiddenOption,    s.useFirstFatCopy,        s.useSecondFatCopy,
              s.ntfsFilesForVolumeSize, s.useMftFile,   s.mftFilesOnly,           s.recoverRaw,
              s.rawOnly,          s.maxRawFileSize,     &GetScanSettings()->selectedRawTypes};
}

// Writes back the plain values only. The selected types need no line here, because m_copy points
// at the vector inside the settings.
void CAdvanceSettingMasterDlg::StoreToSettings() {
    CScanSettings& s = *GetScanSettings();
    s.useBootRecords = m_copy.useBootRecords;
    s.usePartitionTables = m_copy.usePartitionTables;
    s.extensiveVolumesSearch = m_copy.extensiveVolumesSearch;
    s.fatCheckDate = m_copy.fatCheckDate;
    s.fatCheckTime = m_copy.fatCheckTime;
    s.fatHiddenOption = m_copy.fatHiddenOption;
    s.useFirstFatCopy = m_copy.useFirstFatCopy;
    s.useSecondFatCopy = m_copy.useSecondFatCopy;
    s.ntfsFilesForVolumeSize = m_copy.ntfsFilesForVolumeSize;
    s.useMftFile = m_copy.useMftFile;
    s.mftFilesOnly = m_copy.mftFilesOnly;
    s.recoverRaw = m_copy.recoverRaw;
    s.rawOnly = m_copy.rawOnly;
    s.maxRawFileSize = m_copy.maxRawFileSize;
}

bool CAdvanceSettingMasterDlg::OnInitDialog() {
    CSearchSuperDlg::OnInitDialog();
    SetRoundRegion(this, 5, 5);
    const QRect client = rect();
    m_close.setGeometry(QRect(QPoint(client.right() - 25, client.top() + 7), m_close.BitmapSize()));
    SetWindowText(LoadStr(kStrOption));

    LoadFromSettings();
    // The fields are filled before the pages are created, since each page's OnInitDialog shows
    // what its fields hold at that moment.
    m_commonPage.useBootRecords = static_cast<int>(m_copy.useBootRecords);
    m_commonPage.usePartitionTables = static_cast<int>(m_copy.usePartitionTables);
    m_commonPage.extensiveVolumesSearch = static_cast<int>(m_copy.extensiveVolumesSearch);
    m_fatPage.checkDate = static_cast<int>(m_copy.fatCheckDate);
    m_fatPage.checkTime = static_cast<int>(m_copy.fatCheckTime);
    m_fatPage.hiddenOption = static_cast<int>(m_copy.fatHiddenOption);
    m_fatPage.firstCopy = static_cast<int>(m_copy.useFirstFatCopy);
    m_fatPage.secondCopy = static_cast<int>(m_copy.useSecondFatCopy);
    m_ntfsPage.volumeSize = static_cast<int>(m_copy.ntfsFilesForVolumeSize);
    m_ntfsPage.useMft = static_cast<int>(m_copy.useMftFile);
    m_ntfsPage.mftOnly = static_cast<int>(m_copy.mftFilesOnly);
    m_rawPage.recoverRaw = static_cast<int>(m_copy.recoverRaw);
    m_rawPage.rawOnly = static_cast<int>(m_copy.rawOnly);
    m_rawPage.maxSize = m_copy.maxRawFileSize;
    m_rawPage.selectedTypes = m_copy.selectedTypes;

    // Each page starts from its defaults, whatever was handed over.
    m_pageRect = QRect(QPoint(client.left() + 30, client.top() + 68), QPoint(client.right() - 30, client.bottom() - 100));
    // For each page the defaults must come after CreatePage: they then replace the loaded values
    // in the fields and in the boxes. A loaded usePartitionTables of 1, for example, is 0 once
    // SetDefaults has run, and OK stores that 0.
    m_ntfsPage.CreatePage(this, m_pageRect);
    m_ntfsPage.CheckAll();
    m_fatPage.CreatePage(this, m_pageRect);
    m_fatPage.CheckAll();
    m_rawPage.CreatePage(this, m_pageRect);
    m_rawPage.ResetDefaults();
    m_commonPage.CreatePage(this, m_pageRect);
    m_commonPage.SetDefaults();

    // Set ahead of ApplyState, and after the reset above, so that the state is applied with the
    // opener's choice and the final values in place.
    m_rawPage.rawOnlyEnabled = m_rawOnlyEnabled;
    m_rawPage.ApplyState();

    int x = client.left() + 29;
    // All four tabs get a place, with 2 pixels between neighbours, though three are hidden next.
    // The RAW tab comes first and so stands at the left edge, in line with the frame, with no gap
    // before it.
    for (CButtonPlus* tab : {&m_rawTab, &m_commonTab, &m_fatTab, &m_ntfsTab}) {
        tab->setGeometry(QRect(QPoint(x, client.top() + kTabRow), tab->BitmapSize()));
        x += tab->BitmapSize().width() + 2;
    }
    for (CButtonPlus* tab : {&m_fatTab, &m_ntfsTab, &m_commonTab}) {
        tab->hide();
        tab->setEnabled(false);
    }
    m_rawTab.show();
    // A disabled button takes no clicks, and OnCommand has no case for the tabs: there is no other
    // page to switch to.
    m_rawTab.setEnabled(false);
    m_ntfsPage.hide();
    m_fatPage.hide();
    m_commonPage.hide();
    m_rawPage.show();

    // Centres the buttons in the 100-pixel strip under the page, going by the OK button's height:
    // one 30 pixels high starts (100 - 30) / 2 = 35 pixels below the strip's top.
    const int buttonsTop = client.bottom() - 100 + (100 - m_ok.BitmapSize().height()) / 2;
    m_default.setGeometry(QRect(QPoint(m_pageRect.left(), buttonsTop), m_default.BitmapSize()));
    // QRect::right() is the last pixel inside the rectangle, hence the + 1: with right() at 569
    // and a button 80 wide, x is 490 and the button ends on pixel 569, flush with the page.
    m_cancel.setGeometry(QRect(QPoint(m_pageRect.right() + 1 - m_cancel.BitmapSize().width(), buttonsTop), m_cancel.BitmapSize()));
    // Placed from the cancel button's x, so that button has to be positioned first.
    m_ok.setGeometry(QRect(QPoint(m_cancel.x() - 10 - m_ok.BitmapSize().width(), buttonsTop), m_ok.BitmapSize()));

    m_title.setFont(m_titleFont);
    m_title.setAlignment(Qt::AlignCenter);
    m_title.setGeometry((client.width() - kTitleWidth) / 2, client.top(), kTitleWidth, kTitleHeight);
    QPalette palette = m_title.palette();
    palette.setColor(QPalette::WindowText, Qt::white);
    m_title.setPalette(palette);
    m_title.setText(QStringLiteral("Velta Recovery"));
    // The skin's title picture carries the name already; the text over it would only blur it.
    m_title.hide();
    CentreOverOwner();
    return true;
}

// A page that was never created is skipped, and its part of m_copy keeps the values read by
// LoadFromSettings. Hidden pages do count as created, so their defaults are stored too.
void CAdvanceSettingMasterDlg::OnOK() {
    if (m_ntfsPage.IsPageCreated()) {
        m_ntfsPage.UpdateData(true);
        m_copy.ntfsFilesForVolumeSize = static_cast<uint32_t>(m_ntfsPage.volumeSize);
        m_copy.useMftFile = static_cast<uint32_t>(m_ntfsPage.useMft);
        m_copy.mftFilesOnly = static_cast<uint32_t>(m_ntfsPage.mftOnly);
    }
    if (m_fatPage.IsPageCreated()) {
        m_fatPage.UpdateData(true);
        m_copy.fatCheckDate = static_cast<uint32_t>(m_fatPage.checkDate);
        m_copy.fatCheckTime = static_cast<uint32_t>(m_fatPage.checkTime);
        m_copy.fatHiddenOption = static_cast<uint32_t>(m_fatPage.hiddenOption);
        m_copy.useFirstFatCopy = static_cast<uint32_t>(m_fatPage.firstCopy);
        m_copy.useSecondFatCopy = static_cast<uint32_t>(m_fatPage.secondCopy);
    }
    if (m_commonPage.IsPageCreated()) {
        m_commonPage.UpdateData(true);
        m_copy.useBootRecords = static_cast<uint32_t>(m_commonPage.useBootRecords);
        m_copy.usePartitionTables = static_cast<uint32_t>(m_commonPage.usePartitionTables);
        m_copy.extensiveVolumesSearch = static_cast<uint32_t>(m_commonPage.extensiveVolumesSearch);
    }
    if (m_rawPage.IsPageCreated()) {
        // The RAW page is gathered by its own call instead of UpdateData(true) here, and its
        // fields are read only afterwards.
        m_rawPage.CollectSelectedTypes();
        m_copy.recoverRaw = static_cast<uint32_t>(m_rawPage.recoverRaw);
        m_copy.rawOnly = static_cast<uint32_t>(m_rawPage.rawOnly);
        m_copy.maxRawFileSize = m_rawPage.maxSize;
    }
    // Stored before the dialog ends, so a caller that gets IDOK already finds the new values in
    // the settings.
    StoreToSettings();
    EndDialog(IDOK);
}

// Resets the hidden pages as well as the visible one. m_copy is left alone here; it takes the new
// values when OnOK gathers the pages.
void CAdvanceSettingMasterDlg::OnDefault() {
    if (m_ntfsPage.IsPageCreated()) m_ntfsPage.CheckAll();
    if (m_fatPage.IsPageCreated()) m_fatPage.CheckAll();
    if (m_rawPage.IsPageCreated()) m_rawPage.ResetDefaults();
    if (m_commonPage.IsPageCreated()) m_commonPage.SetDefaults();
}

bool CAdvanceSettingMasterDlg::OnCommand(int id) {
    switch (id) {
    case ids::kDefault: OnDefault(); return true;
    // Ends the dialog without passing through OnOK, so StoreToSettings does not run.
    case ids::kClose: EndDialog(IDCANCEL); return true;
    default: return CSearchSuperDlg::OnCommand(id);
    }
}

void CAdvanceSettingMasterDlg::OnEraseBackground(QPainter& painter) {
    PaintSkinBackground(painter, rect(), m_background, m_titleImage);
    painter.setPen(QPen(FromColorRef(kFrameColour), 1));
    painter.setBrush(Qt::NoBrush);
    const QRect client = rect();
    // This is m_pageRect grown by one pixel on each side; drawn on the page's own edge, the line
    // would be covered by the page, a child widget painted over its parent.
    painter.drawRect(QRect(QPoint(client.left() + 29, client.top() + 67), QPoint(client.right() - 29, client.bottom() - 99)));
}

bool CAdvanceSettingMasterDlg::PreTranslateKey(QKeyEvent* event) {
    // Only the press opens the help; the release of F1 goes on to the base class like other keys.
    if (event->key() == Qt::Key_F1 && event->type() == QEvent::KeyPress) {
        GetShell().ShowHelpTopic(kHelpTopic);
        return true;
    }
    return CSearchSuperDlg::PreTranslateKey(event);
}

int RunAdvancedSettings(QWidget* owner, bool rawOnlyEnabled, bool typeTreeEnabled) {
    CAdvanceSettingMasterDlg dialog(rawOnlyEnabled ? 1 : 0, owner != nullptr ? owner->window() : nullptr);
    // Has to precede DoModal, because the RAW page is created, reset and put into its state while
    // the dialog initialises.
    dialog.SetTypeTreeEnabled(typeTreeEnabled);
    return dialog.DoModal();
}
