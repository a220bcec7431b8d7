// Panel stacking, the panel toggles and the search itself.
#include "views/search/CSearchFileDlg.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPainter>
#include <boost/regex.hpp>

#include "app/UiHelpers.h"
#include "app/dialogs/CMessageBoxDlg.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/MainWindow.h"
#include "platform/ui/Messages.h"
#include "platform/ui/Resources.h"
#include "platform/ui/Text.h"
#include "platform/ui/Window.h"
#include "views/filters/CFileSearchCriteria.h"
#include "views/filters/WildcardRegex.h"
#include "views/search/SearchRules.h"

using namespace velta::ui;
using namespace velta::res::search_file;

namespace {

// Runs the search dialog from its stacked panels to the finished search. m_order and m_states
// share the index of the Panel enum: LayoutPanels reads both to place the panels and size the
// dialog, and TogglePanel flips one state and lays out again. Clicks in the basic, check and
// buttons panels are forwarded to OnCommand, which toggles a panel, closes the dialog or starts
// OnSearch. OnSearch gathers one SearchFileParam from the panels, walks the tree into m_result and
// ends with IDOK if files were found.
constexpr int kStrTitle = 163;
constexpr int kStrInvalidName = 164;
constexpr int kStrNothingFound = 165;
constexpr int kTitleWidth = 198;
constexpr int kTitleHeight = 22;

}  // namespace

// The class leaves out * and ?, so masks such as "*.txt" pass, while "a/b" fails. The + makes an
// empty name fail too; GetBasicParam has turned that into "*" by then.
bool IsValidSearchName(const std::string& name) {
    static const boost::regex valid(R"([^\x5c/:"<>|]+)");
    return velta::views::WholeMatch(name, valid);
}

CSearchFileDlg::CSearchFileDlg(CFileSystemNode* root, CFileNode* currentFolder, SearchFileResult* result)
    : CSearchSuperDlg(kTemplate, nullptr),
      m_current(currentFolder),
      m_root(root),
      m_result(result),
      m_close(449, 448, 450, 451),
      m_titleFont(MakeFont("Arial", 17)),
      m_background(LoadSkinImage("mainbg2.png")),
      m_titleImage(LoadSkinImage("titlebk2.png")) {
    BindControl(kClose, &m_close);
    SetDragByTitleBand(true);
    // Must follow the Panel enum entry by entry, since TogglePanel and PanelAt use its values as
    // indexes here and in m_states.
    m_order = {&m_basic, &m_typeCheck, &m_type, &m_dateCheck, &m_date, &m_sizeCheck, &m_size, &m_otherCheck, &m_other, &m_buttons};
    m_states = {kPanelShown, kPanelShown, kPanelHidden, kPanelShown, kPanelHidden,
                kPanelShown, kPanelHidden, kPanelShown, kPanelHidden, kPanelShown};
}

bool CSearchFileDlg::OnInitDialog() {
    CSearchSuperDlg::OnInitDialog();
    SetRoundRegion(this, 5, 5);
    m_close.setGeometry(QRect(QPoint(width() - 25, 7), m_close.BitmapSize()));
    if (QWidget* title = Item(kTitle)) {
        title->setFont(m_titleFont);
        title->setGeometry(width() / 2 - 99, 0, kTitleWidth, kTitleHeight);
    }
    // Has to come before CreateIn, because the basic panel fills its location list while it is
    // being initialised.
    m_basic.SetCurrentFolder(m_current);
    for (CSearchPanelDlg* panel : {static_cast<CSearchPanelDlg*>(&m_basic), static_cast<CSearchPanelDlg*>(&m_type),
                                   static_cast<CSearchPanelDlg*>(&m_date), static_cast<CSearchPanelDlg*>(&m_size),
                                   static_cast<CSearchPanelDlg*>(&m_other), static_cast<CSearchPanelDlg*>(&m_typeCheck),
                                   static_cast<CSearchPanelDlg*>(&m_dateCheck), static_cast<CSearchPanelDlg*>(&m_sizeCheck),
                                   static_cast<CSearchPanelDlg*>(&m_otherCheck), static_cast<CSearchPanelDlg*>(&m_buttons)})
        panel->CreateIn(this);
    // CreateIn leaves each panel hidden; this call shows the ones whose state says so. It also
    // sets the final height, which centring needs.
    LayoutPanels();
    SetWindowText(LoadStr(kStrTitle));
    CentreOverOwner();
    if (QWidget* name = m_basic.Item(kName)) name->setFocus();
    return true;
}

void CSearchFileDlg::LayoutPanels() {
    std::vector<int> heights;
    for (CSearchPanelDlg* panel : m_order) heights.push_back(panel->height());
    const PanelPlacement places = PlacePanels(heights, {m_states.begin(), m_states.end()});
    for (size_t i = 0; i < m_order.size(); ++i) {
        CSearchPanelDlg* panel = m_order[i];
        // A hidden panel is moved as well, to the place it will take when shown. Panels already in
        // place are not moved or repainted.
        if (panel->pos() != QPoint(kFirstPanelX, places.y[i])) {
            panel->move(kFirstPanelX, places.y[i]);
            panel->update();
        }
        panel->setVisible(m_states[i] == kPanelShown);
    }
    resize(width(), places.height);
    // The rounded outline depends on the window size, so it is set again after each resize.
    SetRoundRegion(this, 9, 9);
    update();
}

// The new state comes from the old one and not from the box's tick, so each click must send its
// command exactly once.
void CSearchFileDlg::TogglePanel(int n) {
    int& state = m_states[static_cast<size_t>(n)];
    state = state == kPanelShown ? kPanelHidden : kPanelShown;
    LayoutPanels();
}

void CSearchFileDlg::OnEraseBackground(QPainter& painter) { PaintSkinBackground(painter, rect(), m_background, m_titleImage); }

bool CSearchFileDlg::PreTranslateKey(QKeyEvent* event) {
    if (event->type() == QEvent::KeyPress && event->key() == Qt::Key_F1) {
        SendMsg(MainWnd(), WM_SHOW_HELP_TOPIC, kHelpTopic);
        return true;
    }
    return false;
}

bool CSearchFileDlg::OnCommand(int id) {
    switch (id) {
    case IDOK: OnSearch(); return true;
    case IDCANCEL:
    case kClose: EndDialog(IDCANCEL); return true;
    case kTypeBox: TogglePanel(kType); return true;
    case kDateBox: TogglePanel(kDate); return true;
    case kSizeBox: TogglePanel(kSize); return true;
    case kOtherBox: TogglePanel(kOther); return true;
    default: return CSearchSuperDlg::OnCommand(id);
    }
}

std::string CSearchFileDlg::GetSearchName() {
    if (m_searchName.empty()) m_searchName = "*";
    return m_searchName;
}

// Closes the dialog with IDCANCEL once the message is dismissed, both for an invalid name and for
// a search without matches.
void CSearchFileDlg::NoMatch(int textId) {
    CMessageBoxDlg box;
    ShowMessageBox(MB_INFORMATION_ICON, MB_BUTTON_OK, box, nullptr, LoadStr(textId), 0);
    EndDialog(IDCANCEL);
}

// The returns for an overlong name or a refused number leave the dialog open for another try; an
// invalid name closes it through NoMatch. Optional criteria count only if their box is ticked,
// whatever their panels still hold.
void CSearchFileDlg::OnSearch() {
    if (m_basic.GetItemText(kName).size() > CSearchFileBasicDlg::kMaxName) return;
    SearchFileParam param{};
    param.includeEncrypted = 0;
    m_basic.GetBasicParam(param);
    m_searchName = param.name;
    if (!IsValidSearchName(param.name)) {
        NoMatch(kStrInvalidName);
        return;
    }
    if (m_typeCheck.IsTicked()) {
        param.flags |= kSearchByType;
        m_type.GetTypeParam(param);
        // The type's title replaces the typed name in what GetSearchName returns; param.name still
        // holds the typed mask.
        m_searchName = param.title;
    }
    if (m_dateCheck.IsTicked()) {
        if (!m_date.ValidateDateChoice()) return;
        param.flags |= kSearchByDate;
        param.date = m_date.GetDateParam();
    }
    if (m_sizeCheck.IsTicked()) {
        if (!m_size.Validate()) return;
        param.flags |= kSearchBySize;
        param.size = m_size.GetSizeParam();
    }
    param.matchCase = 0;
    // With the other panel off, encrypted files are included and case is ignored; a ticked box
    // lets the panel override both.
    param.includeEncrypted = 1;
    if (m_otherCheck.IsTicked()) {
        // Runs the panel's DoDataExchange, so the two fields read below match the boxes on screen.
        m_other.UpdateData(true);
        param.flags |= kSearchByOther;
        param.matchCase = m_other.m_matchCase != 0 ? 1 : 0;
        param.includeEncrypted = m_other.m_includeEncrypted != 0 ? 1 : 0;
    }
    if (m_spy) m_spy(param);
    // The caller should pass an empty result, as the walk appends to it and the count tested below
    // includes earlier entries.
    if (m_result != nullptr) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        const CFileSearchCriteria criteria(param);
        CollectMatchingFiles(param.location, m_root, criteria, *m_result, param.autoSelect != 0);
        QApplication::restoreOverrideCursor();
    }
    if (m_result != nullptr && m_result->count != 0) {
        EndDialog(IDOK);
        return;
    }
    NoMatch(kStrNothingFound);
}
