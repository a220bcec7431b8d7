// The browser frame: two panes linked to each other.
#include "views/browser/CFileSelectCtrlContainer.h"

#include "views/browser/CFileListCtrl.h"
#include "views/browser/CFileTreeCtrl.h"

// Puts the folder tree and the file list side by side in a splitter that fills the widget, and
// gives each pane a pointer to the other so that choosing a folder can fill the list.
CFileSelectCtrlContainer::CFileSelectCtrlContainer(QWidget* parent)
    : QWidget(parent), m_splitter(this), m_tree(new CFileTreeCtrl(&m_splitter)), m_list(new CFileListCtrl(&m_splitter)) {
    m_splitter.addWidget(m_tree);
    m_splitter.addWidget(m_list);
    m_tree->SetFileList(m_list);
    m_list->SetTree(m_tree);
    m_splitter.SetLayout({2, 0, kTreeWidth, kTreeMinimum, kTreeMaximum});
    m_splitter.SetColor(kSplitterColour);
}

void CFileSelectCtrlContainer::resizeEvent(QResizeEvent*) { m_splitter.setGeometry(rect()); }
