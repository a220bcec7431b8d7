// The child view: host of the wizard sheet, focus holder of the frame's client area and the F1 handler.
#include "CChildView.h"

#include <QKeySequence>
#include <QShortcut>

#include "app/ProductInfo.h"
#include "platform/ui/DialogBase.h"
#include "wizard/CFileSelectPage.h"
#include "wizard/CWizardPage.h"
#include "wizard/CWizardSheet.h"
#include "wizard/WizardCodes.h"
#include "wizard/CWizardSheetController.h"

CChildView::CChildView(QWidget* parent) : QWidget(parent) {
    velta::ui::SetDlgCtrlID(this, kId);
    setFocusPolicy(Qt::StrongFocus);
    m_sheet = new CWizardSheet(this);
    m_sheetController = std::make_unique<CWizardSheetController>(m_sheet);
    m_sheet->SetSheetController(m_sheetController.get());
    auto* help = new QShortcut(QKeySequence(Qt::Key_F1), this);
    help->setContext(Qt::WidgetWithChildrenShortcut);
    connect(help, &QShortcut::activated, this, &CChildView::OnHelp);
    // Ctrl+O opens a raw image file on the page that offers it.
    auto* open = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_O), this);
    open->setContext(Qt::WidgetWithChildrenShortcut);
    connect(open, &QShortcut::activated, this, [this] { OnCommand(kCmdOpenRawImage); });
    // Ctrl+F opens Find File on the file page.
    auto* find = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_F), this);
    find->setContext(Qt::WidgetWithChildrenShortcut);
    connect(find, &QShortcut::activated, this, [this] { OnCommand(CFileSelectPage::kFindFile); });
}

CChildView::~CChildView() {
    // The sheet goes first: its pages are unlinked from the controllers while the sheet controller still exists.
    delete m_sheet;
    m_sheet = nullptr;
}

void CChildView::resizeEvent(QResizeEvent*) {
    if (m_sheet != nullptr) m_sheet->setGeometry(rect());
}

bool CChildView::OnCommand(int id) {
    if (id == kCmdOpenRawImage && m_sheet != nullptr && m_sheet->CurrentIndex() == kPageCompletePartitionSelect) {
        return m_sheet->CurrentPage()->SendCommand(id);
    }
    if (id == CFileSelectPage::kFindFile && m_sheet != nullptr && m_sheet->CurrentIndex() == kPageFileSelect) {
        return m_sheet->CurrentPage()->SendCommand(id);
    }
    return false;
}

void CChildView::OnHelp() {
    CWizardPage* page = m_sheet != nullptr ? m_sheet->CurrentPage() : nullptr;
    OpenHelp(page != nullptr ? page->GetHelpTopicId() : kPageHelpTopics[kPageModeSelect]);
}
