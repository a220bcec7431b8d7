// The thumbnail view of the file list: an icon view over the same rows as the report list, 80 x 80 pictures with
// their check boxes; it tells its list which rows it is about to show.
#pragma once

#include <QListView>

class BreviaryItemDelegate;
class CFileListCtrl;
class CFileNode;
class CThumbnailLoader;

class CBreviaryImageListCtrl : public QListView {
    Q_OBJECT
public:
    CBreviaryImageListCtrl(CFileListCtrl* owner, const CThumbnailLoader* loader);

    // Selects and focuses the node's item and scrolls to it; false when the node is not listed.
    bool SelectInThumbnailView(const CFileNode* node);
    // The first selected item, -1 when none.
    int SelectedIndex() const;
    // The rows shown now, first and last; false when none is.
    bool VisibleRange(int* first, int* last) const;
    // The 80 x 80 area of a row's picture, in viewport pixels.
    QRect IconRect(const QModelIndex& index) const;

signals:
    // The rows first to last are about to be shown.
    void cacheHint(int first, int last);

public slots:
    void SendCacheHint();

protected:
    void mousePressEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void contextMenuEvent(QContextMenuEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    void ToggleAt(QMouseEvent* e);

    CFileListCtrl* m_owner;
    BreviaryItemDelegate* m_delegate;
};
