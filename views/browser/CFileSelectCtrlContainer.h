// The file browser: the folder tree and the file list side by side in a splitter, the tree pane held at 200.
#pragma once

#include <QWidget>

#include "app/controls/CExSplitterWnd.h"

class CFileListCtrl;
class CFileTreeCtrl;

class CFileSelectCtrlContainer : public QWidget {
    Q_OBJECT
public:
    static constexpr int kTreeWidth = 200;
    static constexpr int kTreeMinimum = 100;
    static constexpr int kTreeMaximum = 400;
    static constexpr velta::ui::ColorRef kSplitterColour = 0xCDCDCD;

    explicit CFileSelectCtrlContainer(QWidget* parent = nullptr);

    CFileTreeCtrl* Tree() const { return m_tree; }
    CFileListCtrl* List() const { return m_list; }
    CExSplitterWnd& Splitter() { return m_splitter; }

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    CExSplitterWnd m_splitter;
    CFileTreeCtrl* m_tree;
    CFileListCtrl* m_list;
};
