// One item of the thumbnail view: the thumbnail or the type icon, the name in its colour, the deleted mark, the
// focus frame and the check box.
#pragma once

#include <QImage>
#include <QStyledItemDelegate>

class CFileListCtrl;
class CThumbnailLoader;

class BreviaryItemDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    BreviaryItemDelegate(const CFileListCtrl* owner, const CThumbnailLoader* loader, QObject* parent = nullptr);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    const CFileListCtrl* m_owner;
    const CThumbnailLoader* m_loader;
    QImage m_deletedMark;
    QImage m_checkStrip;
};
