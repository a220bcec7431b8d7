// Find Next over the file list and the folder tree, and the messages that end a series.
#include "views/search/CFindFileDlg.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <boost/regex.hpp>

#include "app/UiHelpers.h"
#include "engine/model/CFileNode.h"
#include "engine/model/IFileProperties.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/MainWindow.h"
#include "platform/ui/Messages.h"
#include "platform/ui/Resources.h"
#include "platform/ui/Seams.h"
#include "platform/ui/Text.h"
#include "platform/ui/Window.h"
#include "views/browser/CFileListCtrl.h"
#include "views/browser/CFileTreeCtrl.h"
#include "views/filters/CFileNameMatcher.h"
#include "views/filters/WildcardRegex.h"
#include "views/search/TreeWalk.h"

using namespace velta::ui;

namespace {

// Runs a search series that spans several button presses. A press reads the controls, builds a
// matcher and calls FindNext, which tries the rest of the list, then the folders after the current
// one, then the shown list from its top. m_startNode marks where the series began and m_searched
// records that it has had a hit, so meeting that node again means the search has come round. A hit
// leaves the dialog open for the next press; the other outcomes show a message and close it.
constexpr int kStrTitle = 162;
constexpr int kStrFindNext = 336;
constexpr int kStrClose = 337;
constexpr int kStrNoMoreFiles = 61217;
constexpr int kStrNoFiles = 61218;

// A file of the folder itself (not below it) whose name matches.
bool HasMatchingFile(const CFileNode* folder, const CFileNameMatcher& matcher) {
    for (const CFileNode* c = folder != nullptr ? folder->GetFirstChild() : nullptr; c != nullptr; c = c->GetNextSibling()) {
        if (!c->IsDirectory() && MatchNameCriterion(c->GetProperties(), matcher)) return true;
    }
    return false;
}

}  // namespace

bool IsValidFindText(const std::string& text) {
    // Static, so the pattern is compiled once. Wildcards * and ? are outside the excluded set and
    // pass, as does empty text.
    static const boost::regex valid(R"([^\x5c/:"<>|]*)");
    return velta::views::WholeMatch(text, valid);
}

CFindFileDlg::CFindFileDlg(CFileSystemNode* root, CFileListCtrl* list)
    : CSearchSuperDlg(kTemplate, nullptr),
      m_root(root),
      m_list(list),
      m_caption(449, 448, 450, 451),
      m_titleFont(MakeFont("Arial", 17)),
      m_background(LoadSkinImage("mainbg2.png")),
      m_titleImage(LoadSkinImage("titlebk2.png")) {
    BindControl(kFindNext, &m_findNext);
    // Two controls close the dialog, this button and the caption one bound to kClose; OnCommand
    // handles both ids alike.
    BindControl(IDCANCEL, &m_closeButton);
    BindControl(kClose, &m_caption);
    SetDragByTitleBand(true);
}

bool CFindFileDlg::OnInitDialog() {
    CSearchSuperDlg::OnInitDialog();
    SetRoundRegion(this, 5, 5);
    for (auto [button, caption] : {std::pair{&m_findNext, kStrFindNext}, std::pair{&m_closeButton, kStrClose}}) {
        button->LoadBitmaps(345, 346, 344, 347);
        button->setText(Qs(LoadStr(caption)));
        button->SetInsets(1, 3, 8, 1);
        // The size comes from the bitmaps, so they have to be loaded first.
        button->resize(button->BitmapSize());
    }
    m_caption.setGeometry(QRect(QPoint(width() - 25, 7), m_caption.BitmapSize()));
    if (QWidget* title = Item(kTitle)) {
        title->setFont(m_titleFont);
        title->setGeometry((width() - 295) / 2, 0, 295, 22);
    }
    if (auto* edit = ItemAs<QLineEdit>(kName)) edit->setMaxLength(static_cast<int>(kMaxName));
    SetWindowText(LoadStr(kStrTitle));
    CentreOverOwner();
    return true;
}

void CFindFileDlg::DoDataExchange(DataExchange& dx) {
    dx.Check(kMatchCase, m_matchCase);
    dx.Check(kWholeWord, m_wholeWord);
    dx.Text(kName, m_name);
}

void CFindFileDlg::OnEraseBackground(QPainter& painter) { PaintSkinBackground(painter, rect(), m_background, m_titleImage); }

bool CFindFileDlg::PreTranslateKey(QKeyEvent* event) {
    if (event->type() == QEvent::KeyPress && event->key() == Qt::Key_F1) {
        SendMsg(MainWnd(), WM_SHOW_HELP_TOPIC, kHelpTopic);
        return true;
    }
    return false;
}

bool CFindFileDlg::OnCommand(int id) {
    switch (id) {
    case kFindNext:
    case IDOK: OnFindNext(); return true;
    case kClose:
    case IDCANCEL: EndDialog(IDCANCEL); return true;
    default: return CSearchSuperDlg::OnCommand(id);
    }
}

// Ends the dialog, so callers return straight after it.
void CFindFileDlg::Finish(int textId) {
    StandardMessageBox(this, LoadStr(textId), "", MB_OK | MB_ICONINFORMATION);
    EndDialog(IDCANCEL);
}

void CFindFileDlg::OnFindNext() {
    UpdateData(true);
    const std::string text = m_name.empty() ? "*" : m_name;
    if (!IsValidFindText(text)) {
        Finish(kStrNoFiles);
        return;
    }
    const CFileNameMatcher matcher(text, m_matchCase != 0, m_wholeWord != 0, CFileNameMatcher::kFindMode);
    const int found = FindNext(matcher);
    if (found == kBackAtStart) {
        Finish(kStrNoMoreFiles);
        return;
    }
    if (found == kNothingFound) {
        Finish(kStrNoFiles);
        return;
    }
    if (m_startNode == nullptr) m_startNode = GetStartNode();
    // The text is at least "*" while m_lastName starts empty, so the first hit enters here.
    // FindInList has already selected the found file, which makes that hit the start of the
    // series. Changed criteria restart it the same way.
    if (text != m_lastName || m_matchCase != m_lastMatchCase || m_wholeWord != m_lastWholeWord) {
        m_lastName = text;
        m_lastMatchCase = m_matchCase;
        m_lastWholeWord = m_wholeWord;
        m_startNode = GetStartNode();
    }
    m_searched = 1;
}

CFileNode* CFindFileDlg::GetStartNode() const {
    if (m_list == nullptr || m_list->ShownNodes().empty()) return nullptr;
    const int selected = m_list->GetSelectedIndex();
    return m_list->GetNodeAt(selected >= 0 ? selected : 0);
}

int CFindFileDlg::FindInList(const CFileNameMatcher& matcher, bool skipCurrent) {
    if (m_list == nullptr) return kNothingFound;
    const std::vector<CFileNode*> nodes = m_list->ShownNodes();
    if (nodes.empty()) return kNothingFound;
    int i = m_list->GetSelectedIndex();
    if (skipCurrent) ++i;
    // With no selection the index may be negative, so it is raised to 0. When skipping, the scan
    // starts one past the selected file so that it is not found again.
    for (i = std::max(i, 0); static_cast<size_t>(i) < nodes.size(); ++i) {
        CFileNode* node = nodes[static_cast<size_t>(i)];
        if (!node->IsDirectory() && MatchNameCriterion(node->GetProperties(), matcher)) {
            m_list->SelectFileNode(node);
            // Before the first hit the start node itself may still be a valid answer; afterwards,
            // reaching it means a full round.
            return node == m_startNode && m_searched != 0 ? kBackAtStart : kFound;
        }
        if (node == m_startNode) return kBackAtStart;
    }
    return kNothingFound;
}

int CFindFileDlg::FindNext(const CFileNameMatcher& matcher) {
    const int inList = FindInList(matcher, true);
    if (inList == kFound || inList == kBackAtStart) return inList;
    // Remembers the original selection before the tree walk changes what is shown, giving a first
    // search a place to stop.
    if (m_startNode == nullptr) m_startNode = GetStartNode();
    CFileTreeCtrl* tree = m_list != nullptr ? m_list->Tree() : nullptr;
    if (tree != nullptr && tree->Model().rowCount() > 0) {
        FileTreeModel& model = tree->Model();
        // A persistent index follows its folder if rows are inserted or removed during the walk.
        QPersistentModelIndex from = tree->Tree().currentIndex();
        if (!from.isValid()) from = model.index(0, 0);
        QModelIndex item = from;
        // The walk ends when it is back at the folder it began from; each folder is visited once on the way.
        for (;;) {
            const QModelIndex next = NextTreeItem(model, item);
            if (!next.isValid() || next == item || next == QModelIndex(from)) break;
            item = next;
            // Checking the model first avoids switching the view to folders that hold no match.
            if (!HasMatchingFile(model.NodeAt(item), matcher)) continue;
            // FindInList reads the shown list, so the folder has to become current before the
            // call.
            tree->Tree().setCurrentIndex(item);
            tree->Tree().scrollTo(item);
            const int answer = FindInList(matcher, false);
            if (answer == kFound) return kFound;
            if (answer == kBackAtStart) break;
        }
    }
    // Covers the files above the old selection. If a1 and a2 match and a1 began the series, the
    // press after a2 comes back to a1 here and ends as kBackAtStart.
    if (m_list != nullptr && !m_list->ShownNodes().empty()) {
        m_list->SelectFileNode(m_list->ShownNodes().front());
        const int answer = FindInList(matcher, false);
        if (answer != kNothingFound && answer != kBackAtStart) return answer;
    }
    // Separates "no more files" after earlier hits from "no files" when the series never had one.
    return m_searched != 0 ? kBackAtStart : kNothingFound;
}
