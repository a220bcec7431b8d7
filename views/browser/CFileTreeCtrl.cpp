// The tree pane: rebuilds on a new root, hands the selected folder to the list, ticks subtrees behind a wait box.
#include "views/browser/CFileTreeCtrl.h"

#include <QLabel>
#include <QMenu>

#include "app/dialogs/CWaitingDlg.h"
#include "engine/model/CFileNode.h"
#include "platform/ui/MainWindow.h"
#include "platform/ui/Resources.h"
#include "platform/ui/Text.h"
#include "platform/ui/UiThread.h"
#include "views/browser/CFileListCtrl.h"

namespace {

// Wraps a tree view and its model as a pane that drives the file list. A new root selects the
// first row, and the resulting currentChanged signal passes that folder to the list through
// ShowDirectory, the same path a user's click takes. Ticking a folder runs on a worker while the
// main window is locked and both views are frozen. After that the tree is repainted, checksChanged
// goes out, and the list is refreshed if it shows part of the ticked subtree.
constexpr int kWaitTextString = 61330;
constexpr int kPropertiesString = 61421;
constexpr QSize kWaitTextSize(250, 40);

bool IsAtOrBelow(const CFileNode* node, const CFileNode* top) {
    for (const CFileNode* n = node; n != nullptr; n = n->GetParent()) {
        if (n == top) return true;
    }
    return false;
}

}  // namespace

CFileTreeCtrl::CFileTreeCtrl(QWidget* parent) : QWidget(parent), m_tree(this), m_runner(velta::ui::WaitForWorker) {
    m_tree.setObjectName(QStringLiteral("tree%1").arg(kTreeId));
    m_tree.setModel(&m_model);
    // setModel creates the selection model, so this connection must come after it.
    connect(m_tree.selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current) { OnCurrentChanged(current); });
}

void CFileTreeCtrl::resizeEvent(QResizeEvent*) { m_tree.setGeometry(rect()); }

void CFileTreeCtrl::SetRootNode(CFileSystemNode* root) {
    m_model.SetRootNode(root, m_flags);
    if (m_model.rowCount() == 0) return;
    const QModelIndex first = m_model.index(0, 0);
    m_tree.setCurrentIndex(first);
    m_tree.setFocus();
    if (m_model.rowCount() == 1) m_tree.expand(first);
}

CFileNode* CFileTreeCtrl::SelectedNode() const { return m_model.NodeAt(m_tree.currentIndex()); }

void CFileTreeCtrl::ShowContextMenu(const QPoint& globalPos) {
    if (SelectedNode() == nullptr) return;
    QMenu menu(this);
    menu.addAction(velta::ui::Qs(velta::ui::LoadStr(kPropertiesString)))->setData(kMenuProperties);
    if (QAction* chosen = menu.exec(globalPos)) emit commandForPage(chosen->data().toInt());
}

void CFileTreeCtrl::OnCurrentChanged(const QModelIndex& current) {
    CFileNode* node = m_model.NodeAt(current);
    if (m_list == nullptr || m_model.RootNode() == nullptr || node == nullptr) return;
    m_list->ShowDirectory(m_model.RootNode(), node, current);
}

void CFileTreeCtrl::ToggleItemCheck(const QModelIndex& item) {
    CFileNode* node = m_model.NodeAt(item);
    CFileSystemNode* root = m_model.RootNode();
    if (m_toggling || node == nullptr || root == nullptr) return;
    m_toggling = true;
    {
        velta::ui::MainWindowLock locked;
        CWaitingDlg wait;
        wait.m_text = velta::ui::LoadStr(kWaitTextString);
        wait.Create();
        if (QWidget* text = wait.Item(CWaitingDlg::kText)) {
            text->setGeometry(QRect(QPoint(0, 0), kWaitTextSize));
            // Centres the text: in a box 400 wide, x is (400 - 250) / 2 = 75.
            text->move((wait.width() - kWaitTextSize.width()) / 2, (wait.height() - kWaitTextSize.height()) / 2);
            if (auto* label = qobject_cast<QLabel*>(text)) label->setAlignment(Qt::AlignCenter);
        }
        // The worker changes check states that a paint would read: nothing repaints until it is done.
        QWidget* listView = m_list != nullptr ? m_list->VisibleView() : nullptr;
        m_tree.setUpdatesEnabled(false);
        if (listView != nullptr) listView->setUpdatesEnabled(false);
        // The job holds plain pointers, so root and node must stay alive until RunJob returns, and
        // the repaint below counts on the job being finished by then.
        velta::RunJob(m_runner, [root, node] { root->ToggleCheck(node, false); });
        m_tree.setUpdatesEnabled(true);
        if (listView != nullptr) listView->setUpdatesEnabled(true);
        wait.DestroyWindow();
    }
    RefreshAllCheckImages();
    emit checksChanged();
    // Listed files are affected only if the shown folder is the ticked one or lies below it:
    // ticking Docs refreshes a list showing Docs/Old, while ticking Docs/Old leaves a list showing
    // Docs alone.
    if (m_list != nullptr && m_list->ShownFolder() != nullptr && IsAtOrBelow(m_list->ShownFolder(), node))
        m_list->RefreshView();
    // Cleared as the last step, so a slot of checksChanged that asks for another toggle is ignored
    // too.
    m_toggling = false;
}

void CFileTreeCtrl::RefreshAllCheckImages() { m_tree.viewport()->update(); }
