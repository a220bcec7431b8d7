// The rows of the file tree and the file list: the style's own drawing, the red "d" over a deleted file's icon,
// and where the check box of a row lies.
#pragma once

#include <QImage>
#include <QStyledItemDelegate>

class FileItemDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    // Data role that answers true for a row whose file carries the deleted mark.
    static constexpr int kDeletedRole = Qt::UserRole + 1;

    explicit FileItemDelegate(QObject* parent = nullptr);

    // The check box of the row at option.rect (the view's visual rectangle of the index).
    QRect CheckIndicatorRect(const QStyleOptionViewItem& option, const QModelIndex& index) const;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    QImage m_deletedMark;
};
