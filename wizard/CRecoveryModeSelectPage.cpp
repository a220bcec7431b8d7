// The mode page: the lost-partition tile at the left edge, a 2 x 2 grid of category tiles centred in the room to its
// right, the deleted-file button at the bottom left and the deep-scan button at the bottom right.
#include "wizard/CRecoveryModeSelectPage.h"

#include <QPainter>
#include <algorithm>

#include "platform/ui/Resources.h"
#include "platform/ui/Text.h"
#include "platform/ui/WinTypes.h"
#include "wizard/CRecoveryModeSelectController.h"
#include "wizard/CWizardSheet.h"
#include "wizard/WizardStrings.h"

namespace {

// Tile bitmaps: normal, hover, pressed and disabled of 1046 at 541, then four ids a tile.
constexpr int kFirstTileBitmap = 541;
// A row is one column step plus one tile: 344 + 324 = 668, which leaves 20 pixels between the
// tiles.
constexpr int kGridWidth = 668;
constexpr int kGridHeight = 484;
constexpr int kGridColumn = 344;
// Two rows take 222 + 202 = 424 pixels of the 484 used for centring, so the tiles stand 30 pixels
// above the exact middle.
constexpr int kGridRow = 222;
constexpr int kLostTileHeight = 350;

}  // namespace

CRecoveryModeSelectPage::CRecoveryModeSelectPage(QWidget* parent)
    : CWizardPage(parent),
      m_deletedMode(573, 574, 575, 576),
      m_completeMode(577, 578, 579, 580, kStrNext),
      m_defaultPrompt(velta::ui::LoadStr(kStrDefaultPrompt)),
      m_prompt(m_defaultPrompt) {
    m_deletedMode.setParent(this);
    RouteClicks(&m_deletedMode, kDeletedMode);
    m_completeMode.setParent(this);
    RouteClicks(&m_completeMode, kCompleteMode);
    m_deepScanFont = QFont(QStringLiteral("Arial"));
    m_deepScanFont.setPixelSize(20);
    m_deepScanFont.setBold(true);
    m_completeMode.setFont(m_deepScanFont);
    QPalette white = m_completeMode.palette();
    white.setColor(QPalette::ButtonText, Qt::white);
    m_completeMode.setPalette(white);
    m_lostMode.setParent(this);
    m_lostMode.LoadBitmaps(145, 146, 147, 464);
    m_lostMode.SetListener(this);
    m_lostMode.SetPromptText(velta::ui::LoadStr(kStrLostPartitionRecovery));
    m_lostMode.SetTitle(velta::ui::Qs(velta::ui::LoadStr(kStrLostPartitionRecovery)));
    RouteClicks(&m_lostMode, kLostMode);
    for (int i = 0; i < 8; ++i) {
        // Each tile takes four consecutive bitmaps: tile 0 uses 541 to 544, tile 7 uses 569 to
        // 572. The command ids follow the same index, so the order of the tile ids and of the
        // bitmaps must match.
        const int first = kFirstTileBitmap + 4 * i;
        m_tiles[i].LoadBitmaps(first, first + 1, first + 2, first + 3);
        m_tiles[i].setParent(this);
        RouteClicks(&m_tiles[i], kTileAllTicked + i);
    }
    ShowTiles();
}

IWizardPageController* CRecoveryModeSelectPage::GetController() { return m_controller; }

int CRecoveryModeSelectPage::GetHelpTopicId() { return 15; }

void CRecoveryModeSelectPage::LayoutChildren(int w, int h) {
    m_deletedMode.setGeometry(QRect(QPoint(20, h - 61), m_deletedMode.BitmapSize()));
    m_completeMode.setGeometry(QRect(QPoint(w - 152, h - 60), m_completeMode.BitmapSize()));
    m_lostMode.setGeometry(QRect(QPoint(0, (h - kLostTileHeight) / 2), m_lostMode.BitmapSize()));
    // The grid stands beside the tile rather than over it.
    const int right = m_lostMode.BitmapSize().width();
    // With a lost tile 200 wide and a page 1000 wide, the grid starts at 200 + (1000 - 200 - 668)
    // / 2 = 266. On a narrow page the maximum with 0 keeps it at the tile's right edge.
    const QPoint origin(right + std::max(0, (w - right - kGridWidth) / 2), (h - kGridHeight) / 2);
    const QPoint offsets[4] = {{0, 0}, {0, kGridRow}, {kGridColumn, 0}, {kGridColumn, kGridRow}};
    // Two neighbouring tiles share one cell through i / 2: tiles 0 and 1 lie at the top left, 2
    // and 3 below them, 4 and 5 at the top right. Visibility decides which one of a pair is seen.
    for (int i = 0; i < 8; ++i) m_tiles[i].setGeometry(QRect(origin + offsets[i / 2], m_tiles[i].BitmapSize()));
    ShowTiles();
}

void CRecoveryModeSelectPage::PaintBackground(QPainter& p) {
    // The fill starts at y = 1, so the topmost pixel row is not painted here.
    p.fillRect(QRect(0, 1, width(), height() - 1), velta::ui::FromColorRef(velta::ui::RGB(254, 254, 254)));
}

// There is one prompt for the whole page, so the control id is ignored and the latest text
// replaces the one before.
void CRecoveryModeSelectPage::SetPrompt(int, const std::string& prompt) {
    m_prompt = prompt;
    update();
}

void CRecoveryModeSelectPage::RestorePrompt(int) {
    m_prompt = m_defaultPrompt;
    update();
}

void CRecoveryModeSelectPage::SetSwitches(const CategorySwitches& switches) {
    m_switches = switches;
    ShowTiles();
}

void CRecoveryModeSelectPage::ShowTiles() {
    for (int id = kTileAllTicked; id <= kTileVideoUnticked; ++id) Tile(id).setVisible(IsCategoryTileShown(m_switches, id));
}

bool CRecoveryModeSelectPage::OnCommand(int id) {
    switch (id) {
    case kDeletedMode: ChooseMode(kModeDelete); return true;
    case kCompleteMode: ChooseMode(kModeComplete); return true;
    case kLostMode: ChooseMode(kModeLost); return true;
    default: break;
    }
    // The range test relies on the tile ids being consecutive, as Tile does when it subtracts the
    // first id.
    if (id >= kTileAllTicked && id <= kTileVideoUnticked) {
        m_switches = ClickCategoryTile(m_switches, id);
        ShowTiles();
        return true;
    }
    return false;
}

void CRecoveryModeSelectPage::ChooseMode(int mode) {
    // Without a category switched on the user is told so and stays here; neither the sheet nor the
    // controller is changed.
    if (!m_switches.AnyOn()) {
        ShowMessageBox(MB_INFORMATION_ICON, MB_BUTTON_OK, m_messageBox, nullptr, velta::ui::LoadStr(kStrSelectFileType), 0);
        return;
    }
    CWizardSheet* sheet = CWizardSheet::GetInstance();
    // The sheet gets the switches before GoNext activates the next controller, so they are in
    // place when its page comes up.
    if (sheet != nullptr) sheet->SetCategorySwitches(m_switches);
    if (m_controller == nullptr) return;
    // GoNext picks the next controller by the stored mode, so the mode is set first.
    m_controller->SetMode(mode);
    m_controller->GoNext();
    if (sheet != nullptr) sheet->update(QRect(0, 17, 600, 40));
}
