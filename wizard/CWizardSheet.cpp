// The wizard sheet: page switching, the per-page buttons and titles, and its own commands.
#include "wizard/CWizardSheet.h"

#include <QPainter>
#include <QResizeEvent>

#include "platform/ui/DialogBase.h"
#include "platform/ui/Resources.h"
#include "platform/ui/Text.h"
#include "platform/ui/WinTypes.h"
#include "wizard/CCompleteRecoveryPartitionDeviceSelectController.h"
#include "wizard/CCompleteRecoveryScanPartitionDeviceSelectController.h"
#include "wizard/CDeleteRecoveryPartitionDeviceSelectController.h"
#include "wizard/CFileSelectController.h"
#include "wizard/CLostRecoveryDiskDeviceSelectController.h"
#include "wizard/CLostRecoveryPartitionDeviceSelectController.h"
#include "wizard/CLostRecoveryScanPartitionDeviceSelectController.h"
#include "wizard/CRecoveryModeSelectController.h"
#include "wizard/IWizardSheetController.h"
#include "wizard/SessionCommands.h"
#include "wizard/SheetPageTable.h"
#include "wizard/WizardStrings.h"

using velta::ui::FromColorRef;
using velta::ui::RGB;

namespace {

// Runs the frame round the wizard pages: it ties each page to its controller, gives the page area
// to one page at a time and forwards Home, Back and Next to the sheet controller. Clicks enter
// through SendCommand, which first checks for a running job. ShowPage records the new index,
// places the page and lets ApplyPageLook set buttons and title from the page and the recovery
// mode. The page controllers are shared instances that outlive the sheet, so the destructor takes
// their page pointers back. This pointer is what GetInstance returns.
CWizardSheet* g_sheet = nullptr;

constexpr velta::ui::ColorRef kSheetWhite = RGB(254, 254, 254);
constexpr velta::ui::ColorRef kSheetLine = RGB(131, 131, 135);
constexpr velta::ui::ColorRef kSheetBand = RGB(196, 199, 204);
constexpr velta::ui::ColorRef kTitleColour = RGB(46, 88, 120);

void Apply(QWidget& button, const ButtonLook& look) {
    // Both states are set on every call, so nothing of the previous page's look remains.
    button.setVisible(look.visible);
    button.setEnabled(look.enabled);
}

}  // namespace

CWizardSheet::CWizardSheet(QWidget* parent)
    : QWidget(parent),
      m_loadSession(467, 468, 469, 470),
      m_saveSession(472, 473, 474, 475),
      m_home(153, 154, 214, 156, kStrHome),
      m_next(153, 154, 214, 156, kStrNext),
      m_back(153, 154, 214, 156, kStrBack),
      m_deepScan(521, 522, 523, 524, kStrDeepScan) {
    // Set first, so GetInstance already answers while the rest of the constructor runs.
    g_sheet = this;
    // The order must match the page index constants and kPageIds: m_completeScanPage at index 5,
    // for example, gets control id 1307.
    m_pages = {&m_modePage, &m_deletePage, &m_completePage, &m_lostDiskPage,
               &m_lostPartitionPage, &m_completeScanPage, &m_lostScanPage, &m_filePage};
    for (int i = 0; i < kWizardPageCount; ++i) {
        m_pages[i]->setParent(this);
        velta::ui::SetDlgCtrlID(m_pages[i], kPageIds[i]);
        // Children that were not hidden explicitly appear together with their parent, so an empty
        // rectangle is what keeps the other pages off the sheet.
        m_pages[i]->setGeometry(QRect());
    }
    // Each page and its controller know each other from here on.
    m_modePage.SetController(CRecoveryModeSelectController::GetInstance());
    CRecoveryModeSelectController::GetInstance()->SetPage(&m_modePage);
    m_deletePage.SetController(CDeleteRecoveryPartitionDeviceSelectController::GetInstance());
    CDeleteRecoveryPartitionDeviceSelectController::GetInstance()->SetPage(&m_deletePage);
    m_completePage.SetController(CCompleteRecoveryPartitionDeviceSelectController::GetInstance());
    CCompleteRecoveryPartitionDeviceSelectController::GetInstance()->SetPage(&m_completePage);
    m_lostDiskPage.SetController(CLostRecoveryDiskDeviceSelectController::GetInstance());
    CLostRecoveryDiskDeviceSelectController::GetInstance()->SetPage(&m_lostDiskPage);
    m_lostPartitionPage.SetController(CLostRecoveryPartitionDeviceSelectController::GetInstance());
    CLostRecoveryPartitionDeviceSelectController::GetInstance()->SetPage(&m_lostPartitionPage);
    m_completeScanPage.SetController(CCompleteRecoveryScanPartitionDeviceSelectController::GetInstance());
    CCompleteRecoveryScanPartitionDeviceSelectController::GetInstance()->SetPage(&m_completeScanPage);
    m_lostScanPage.SetController(CLostRecoveryScanPartitionDeviceSelectController::GetInstance());
    CLostRecoveryScanPartitionDeviceSelectController::GetInstance()->SetPage(&m_lostScanPage);
    m_filePage.SetController(CFileSelectController::GetInstance());
    CFileSelectController::GetInstance()->SetPage(&m_filePage);

    const std::pair<QAbstractButton*, int> buttons[] = {{&m_home, kHome}, {&m_next, kNext}, {&m_back, kBack},
                                                        {&m_loadSession, kLoadSession}, {&m_saveSession, kSaveSession},
                                                        {&m_deepScan, kDeepScan}};
    for (const auto& [button, id] : buttons) {
        button->setParent(this);
        velta::ui::SetDlgCtrlID(button, id);
        // Capturing a structured binding in a lambda is not portable, so the id is first copied to
        // a plain local.
        const int command = id;
        connect(button, &QAbstractButton::clicked, this, [this, command] { SendCommand(command); });
    }
    m_title.setParent(this);
    velta::ui::SetDlgCtrlID(&m_title, kTitle);
    m_title.setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    QPalette titlePalette = m_title.palette();
    titlePalette.setColor(QPalette::WindowText, FromColorRef(kTitleColour));
    m_title.setPalette(titlePalette);
    m_title.setAttribute(Qt::WA_TranslucentBackground);
    m_home.hide();
    m_next.hide();
    m_back.hide();
    // Comes last because it needs the pages, the buttons, the title and the mode controller to be
    // ready. The index equals the initial m_current, so no old page is shrunk.
    ShowPage(kPageModeSelect);
}

// The body runs before the members are destroyed, so the controllers let go of the pages while
// these still exist.
CWizardSheet::~CWizardSheet() {
    // The controllers outlive the pages; they must not reach them any more.
    CRecoveryModeSelectController::GetInstance()->SetPage(nullptr);
    CDeleteRecoveryPartitionDeviceSelectController::GetInstance()->SetPage(nullptr);
    CCompleteRecoveryPartitionDeviceSelectController::GetInstance()->SetPage(nullptr);
    CLostRecoveryDiskDeviceSelectController::GetInstance()->SetPage(nullptr);
    CLostRecoveryPartitionDeviceSelectController::GetInstance()->SetPage(nullptr);
    CCompleteRecoveryScanPartitionDeviceSelectController::GetInstance()->SetPage(nullptr);
    CLostRecoveryScanPartitionDeviceSelectController::GetInstance()->SetPage(nullptr);
    CFileSelectController::GetInstance()->SetPage(nullptr);
    // If another sheet has been created meanwhile, the pointer belongs to that one and stays.
    if (g_sheet == this) g_sheet = nullptr;
}

CWizardSheet* CWizardSheet::GetInstance() { return g_sheet; }

CWizardPage* CWizardSheet::Page(int index) const {
    if (index < 0 || index >= kWizardPageCount) return nullptr;
    return m_pages[static_cast<size_t>(index)];
}

int CWizardSheet::GetRecoveryMode() const { return CRecoveryModeSelectController::GetInstance()->GetMode(); }

QWidget* CWizardSheet::Item(int id) const {
    // Only direct children are searched, so a control inside a page is not found even if it has
    // the same id.
    for (QWidget* w : findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (velta::ui::GetDlgCtrlID(w) == id) return w;
    }
    return nullptr;
}

void CWizardSheet::ShowPage(int index) {
    // A bad index changes nothing, which keeps m_current valid and CurrentPage() non-null for the
    // code that dereferences it.
    if (index < 0 || index >= kWizardPageCount) return;
    const int old = m_current;
    m_current = index;
    CWizardPage* page = CurrentPage();
    // Hiding first makes the following show a real change even when the same page is shown again.
    page->hide();
    const int w = width();
    const int h = height();
    // At height 600 the mode page gets 528 pixels; the others get 468 because the footer with its
    // buttons stays free.
    page->setGeometry(0, kHeaderHeight, w, index == kPageModeSelect ? h - kHeaderHeight : h - kHeaderHeight - kFooterHeight);
    page->show();
    // The old page is shrunk to nothing, not hidden. Without the index check, showing the current
    // page again would shrink the page just placed.
    if (old != index && Page(old) != nullptr) Page(old)->setGeometry(QRect());
    ApplyPageLook();
}

void CWizardSheet::ApplyPageLook() {
    // The look depends on the recovery mode as well as the page, so it is worked out anew on each
    // call.
    const SheetPageLook look = SheetLookForPage(m_current, GetRecoveryMode());
    Apply(m_home, look.home);
    Apply(m_back, look.back);
    Apply(m_next, look.next);
    m_next.setText(velta::ui::Qs(velta::ui::LoadStr(look.nextCaptionId)));
    m_next.update();
    m_title.setText(velta::ui::Qs(look.title));
    m_title.update();
    Apply(m_deepScan, look.deepScan);
    Apply(m_loadSession, look.loadSession);
    Apply(m_saveSession, look.saveSession);
}

void CWizardSheet::PlaceCurrentPage(int top) {
    const int h = height();
    // Same split as in ShowPage, but with a top chosen by the caller: top 73 at height 600 gives
    // 467 pixels, or 527 on the mode page.
    CurrentPage()->setGeometry(0, top, width(), m_current == kPageModeSelect ? h - top : h - top - kFooterHeight);
}

void CWizardSheet::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    const int w = e->size().width();
    const int h = e->size().height();
    m_title.setGeometry(20, 1, 400, 70);
    m_loadSession.setGeometry(QRect(QPoint(w - 146, 14), m_loadSession.BitmapSize()));
    // Both session buttons sit at the same spot; the look applied below decides which of them is
    // visible.
    m_saveSession.setGeometry(QRect(QPoint(w - 146, 14), m_saveSession.BitmapSize()));
    m_home.MoveButton(10, h - 50);
    m_deepScan.MoveButton(110, h - 50);
    // At 800 x 600 Back starts at x 352 and Next at x 695, both at y 550 inside the 60-pixel
    // footer.
    m_back.MoveButton((w - 95) / 2, h - 50);
    m_next.MoveButton(w - 105, h - 50);
    const SheetPageLook look = SheetLookForPage(m_current, GetRecoveryMode());
    Apply(m_loadSession, look.loadSession);
    Apply(m_saveSession, look.saveSession);
    // From y 73 a page with a footer ends at row h - 61, so the page's own top and bottom lines
    // fall on the two lines the sheet paints.
    PlaceCurrentPage(kHeaderHeight + 1);
    CurrentPage()->update();
}

void CWizardSheet::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const int w = width();
    const int h = height();
    p.fillRect(rect(), FromColorRef(kSheetWhite));
    p.fillRect(QRect(1, 73, w - 2, 1), FromColorRef(kSheetLine));
    // At height 600 the band covers rows 74 to 539. The lower line is also on row 539, so it has
    // to be painted after the band.
    p.fillRect(QRect(0, 74, w, h - 134), FromColorRef(kSheetBand));
    p.fillRect(QRect(0, h - 61, w, 1), FromColorRef(kSheetLine));
}

bool CWizardSheet::SendCommand(int id) {
    // False means refused or unknown. A known id returns true even when its conditions are not met
    // and nothing happens.
    if (CWizardPage::IsBusy()) return false;
    switch (id) {
    case kHome: OnHome(); return true;
    case kNext:
        if (m_sheetController != nullptr) m_sheetController->GoNext();
        return true;
    case kBack:
        if (m_sheetController != nullptr) m_sheetController->GoBack();
        return true;
    case kLoadSession:
        // SendCommand is public, so the page is checked here too and not left to the button's
        // visibility.
        if (m_current == kPageCompletePartitionSelect || m_current == kPageLostDiskSelect) LoadSession(*this);
        return true;
    case kSaveSession:
        if (m_current == kPageCompleteScanPartitionSelect || m_current == kPageLostScanPartitionSelect ||
            m_current == kPageFileSelect)
            SaveSession(*this);
        return true;
    case kDeepScan:
        // A deep scan starts only from the file page, and only when that page was reached in
        // delete mode.
        if (GetRecoveryMode() == kModeDelete && m_current == kPageFileSelect) StartDeepScan(*this);
        return true;
    default: return false;
    }
}

void CWizardSheet::OnHome() {
    const int answer = ShowMessageBox(MB_QUESTION_ICON, MB_BUTTON_YES | MB_BUTTON_NO, m_messageBox, nullptr,
                                      velta::ui::LoadStr(kStrGoHomeQuestion), 0);
    // Any answer but IDOK leaves the wizard where it is.
    if (answer == velta::ui::IDOK && m_sheetController != nullptr) m_sheetController->GoHome();
}
