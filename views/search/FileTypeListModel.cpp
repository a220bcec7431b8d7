// Each entry is named by its key, the type whose extensions it lists; its icon is its first extension's.
#include "views/search/FileTypeListModel.h"

#include "platform/ui/Text.h"
#include "views/platform/ShellTypeInfo.h"
#include "views/search/SearchRules.h"

namespace {

// Serves the file types to the list row by row from its own copy of the map, taken in the
// constructor, so later changes to the map do not show. Texts are built on first request and kept
// in m_texts by row.
constexpr int kMaxItemText = 80;

}  // namespace

FileTypeListModel::FileTypeListModel(const FileTypeMap& map, QObject* parent) : QAbstractListModel(parent) {
    m_keys.assign(map.begin(), map.end());
}

int FileTypeListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(m_keys.size());
}

QVariant FileTypeListModel::data(const QModelIndex& index, int role) const {
    const int row = index.row();
    if (!index.isValid() || row < 0 || row >= rowCount()) return {};
    if (role == Qt::DisplayRole) {
        auto it = m_texts.find(row);
        if (it == m_texts.end()) {
            const std::string text = TypeItemText(row, KeyAt(row));
            it = m_texts.insert(row, velta::ui::Qs(text).left(kMaxItemText));
        }
        return *it;
    }
    if (role == Qt::DecorationRole && row > 0) {
        const std::string& value = ValueAt(row);
        // Takes the part before the first semicolon, or the whole value if there is none:
        // ".jpg;.jpeg" asks for "x.jpg".
        return velta::views::ShellTypeIcon("x" + value.substr(0, value.find(';')));
    }
    return {};
}
