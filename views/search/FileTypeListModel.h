// The search dialog's type list over the file-type map: one row a key in map order, its text and icon made when the
// list first shows the row.
#pragma once

#include <QAbstractListModel>
#include <QHash>
#include <string>
#include <vector>

#include "views/types/FileTypeMap.h"

class FileTypeListModel : public QAbstractListModel {
    Q_OBJECT
public:
    explicit FileTypeListModel(const FileTypeMap& map, QObject* parent = nullptr);

    const std::string& KeyAt(int row) const { return m_keys[static_cast<size_t>(row)].first; }
    const std::string& ValueAt(int row) const { return m_keys[static_cast<size_t>(row)].second; }

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

private:
    std::vector<std::pair<std::string, std::string>> m_keys;
    mutable QHash<int, QString> m_texts;
};
