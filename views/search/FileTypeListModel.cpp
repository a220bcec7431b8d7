// Type names come from the first extension of each entry, as the list asks for them.
#include "views/search/FileTypeListModel.h"

#include <QMimeDatabase>

#include "platform/ui/Text.h"
#include "views/platform/ShellTypeInfo.h"
#include "views/search/SearchRules.h"

namespace {

constexpr int kMaxItemText = 80;

}  // namespace

std::string MimeTypeComment(const std::string& extension) {
    if (extension.size() < 2 || extension[0] != '.') return {};
    const QMimeDatabase db;
    const QMimeType type = db.mimeTypeForFile(QStringLiteral("x") + velta::ui::Qs(extension), QMimeDatabase::MatchExtension);
    if (!type.isValid() || type.isDefault()) return {};
    QString comment = type.comment();
    if (!comment.isEmpty() && comment.front() >= 'a' && comment.front() <= 'z') comment[0] = comment[0].toUpper();
    return velta::ui::Utf8(comment);
}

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
            const std::string text = TypeItemText(row, KeyAt(row), ValueAt(row), MimeTypeComment);
            it = m_texts.insert(row, velta::ui::Qs(text).left(kMaxItemText));
        }
        return *it;
    }
    if (role == Qt::DecorationRole && row > 0) {
        const std::string& value = ValueAt(row);
        return velta::views::ShellTypeIcon("x" + value.substr(0, value.find(';')));
    }
    return {};
}
