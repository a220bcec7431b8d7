// The wizard's frame: the title band, the page area showing one of the eight pages, and Home, Back, Next, the
// session buttons and Deep Scan. One exists at a time; controllers reach it through GetInstance.
#pragma once

#include <QLabel>
#include <QWidget>
#include <array>

#include "app/controls/CButtonPlus.h"
#include "app/controls/CTextCenterButtonPlus.h"
#include "app/dialogs/CMessageBoxDlg.h"
#include "wizard/CCompleteRecoveryPartitionDeviceSelectPage.h"
#include "wizard/CCompleteRecoveryScanPartitionDeviceSelectPage.h"
#include "wizard/CDeleteRecoveryPartitionDeviceSelectPage.h"
#include "wizard/CFileSelectPage.h"
#include "wizard/CLostRecoveryDiskDeviceSelectPage.h"
#include "wizard/CLostRecoveryPartitionDeviceSelectPage.h"
#include "wizard/CLostRecoveryScanPartitionDeviceSelectPage.h"
#include "wizard/CRecoveryModeSelectPage.h"
#include "wizard/CategorySwitches.h"
#include "wizard/WizardCodes.h"

// Declares the frame that holds all wizard pages as members and shows one of them between a header
// and a footer. Controllers reach it through GetInstance and switch pages with ShowPage, while
// user commands come in through SendCommand and go on to the sheet controller. The current index
// ties this together: it selects the page, the button states and the title.
class IWizardSheetController;

// The page controllers are shared and each is told of one page, so two live sheets would compete
// for them, and destroying one would cut off the other.
class CWizardSheet : public QWidget {
    Q_OBJECT
public:
    static constexpr int kHome = 1003;
    static constexpr int kNext = 1004;
    static constexpr int kBack = 1005;
    static constexpr int kLoadSession = 1011;
    static constexpr int kSaveSession = 1012;
    static constexpr int kDeepScan = 1041;
    static constexpr int kTitle = 1027;
    static constexpr int kHeaderHeight = 72;
    // Taken off the page area on every page but the mode page, which reaches down to the bottom
    // edge.
    static constexpr int kFooterHeight = 60;
    // Indexed by page number. The ids jump from 1304 at index 4 to 1307 at index 5, so an id
    // cannot be worked out as 1300 plus the index.
    static constexpr std::array<int, kWizardPageCount> kPageIds = {1300, 1301, 1302, 1303, 1304, 1307, 1308, 1309};

    explicit CWizardSheet(QWidget* parent = nullptr);
    ~CWizardSheet() override;

    // The sheet that exists now, or null.
    static CWizardSheet* GetInstance();

    // The sheet does not delete the controller. While it is null, Back and Next do nothing, and
    // Home still asks its question but goes nowhere.
    void SetSheetController(IWizardSheetController* controller) { m_sheetController = controller; }
    void ShowPage(int index);
    int CurrentIndex() const { return m_current; }
    CWizardPage* Page(int index) const;
    CWizardPage* CurrentPage() const { return Page(m_current); }
    // The mode chosen on the mode page.
    int GetRecoveryMode() const;

    const CategorySwitches& GetCategorySwitches() const { return m_categories; }
    // Only stores the switches; it repaints nothing and notifies no page.
    void SetCategorySwitches(const CategorySwitches& switches) { m_categories = switches; }

    // The sheet's commands as the user gives them; ignored while a job runs.
    bool SendCommand(int id);
    QWidget* Item(int id) const;
    QString TitleText() const { return m_title.text(); }

    CRecoveryModeSelectPage& ModePage() { return m_modePage; }
    CDeleteRecoveryPartitionDeviceSelectPage& DeletePage() { return m_deletePage; }
    CCompleteRecoveryPartitionDeviceSelectPage& CompletePage() { return m_completePage; }
    CLostRecoveryDiskDeviceSelectPage& LostDiskPage() { return m_lostDiskPage; }
    CFileSelectPage& FilePage() { return m_filePage; }
    CMessageBoxDlg& MessageBox() { return m_messageBox; }

protected:
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    void ApplyPageLook();
    void PlaceCurrentPage(int top);
    void OnHome();

    // The pages are members and also Qt children of the sheet. Members are destroyed before the
    // QWidget base, and each page leaves its parent then, so Qt does not delete it a second time.
    CRecoveryModeSelectPage m_modePage;
    CDeleteRecoveryPartitionDeviceSelectPage m_deletePage;
    CCompleteRecoveryPartitionDeviceSelectPage m_completePage;
    CLostRecoveryDiskDeviceSelectPage m_lostDiskPage;
    CLostRecoveryPartitionDeviceSelectPage m_lostPartitionPage;
    CCompleteRecoveryScanPartitionDeviceSelectPage m_completeScanPage;
    CLostRecoveryScanPartitionDeviceSelectPage m_lostScanPage;
    CFileSelectPage m_filePage;
    CButtonPlus m_loadSession;
    CButtonPlus m_saveSession;
    CTextCenterButtonPlus m_home;
    CTextCenterButtonPlus m_next;
    CTextCenterButtonPlus m_back;
    CTextCenterButtonPlus m_deepScan;
    QLabel m_title;
    // Points at the page members above and owns nothing; the constructor fills it in index order.
    std::array<CWizardPage*, kWizardPageCount> m_pages{};
    // Starts on a valid page and is changed only by ShowPage after its range check.
    int m_current = kPageModeSelect;
    IWizardSheetController* m_sheetController = nullptr;
    CategorySwitches m_categories;
    CMessageBoxDlg m_messageBox;
};
