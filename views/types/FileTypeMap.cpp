// The type map from the MIME database: descriptions as keys, suffixes as ".ext" lists.
#include "views/types/FileTypeMap.h"

#include <QMimeDatabase>
#include <QRegularExpression>
#include <algorithm>
#include <set>

#include "platform/AsciiCase.h"
#include "platform/ui/Text.h"

namespace {

std::string UpperFirst(std::string name) {
    if (!name.empty() && name[0] >= 'a' && name[0] <= 'z') name[0] = static_cast<char>(name[0] - 'a' + 'A');
    return name;
}

std::string Upper(const std::string& s) {
    // MakeUpper of the platform folds more than ASCII; Qt's upper-casing stands in for it.
    return velta::ui::Utf8(velta::ui::Qs(s).toUpper());
}

}  // namespace

bool FileTypeNameLess::operator()(const std::string& a, const std::string& b) const { return Upper(a) < Upper(b); }

FileTypeMap& GetFileTypeMap() {
    static FileTypeMap map;
    return map;
}

void AddFileTypeExtension(FileTypeMap& map, const std::string& typeName, const std::string& extension) {
    auto it = map.find(typeName);
    if (it == map.end()) {
        map.emplace(typeName, extension);
    } else {
        it->second += ";" + extension;
    }
}

void LoadRegisteredFileTypes(FileTypeMap& map) {
    const QMimeDatabase db;
    map.emplace(kAllFilesKey, "*");
    std::string unknown = UpperFirst(velta::ui::Utf8(db.mimeTypeForName(QStringLiteral("application/octet-stream")).comment()));
    if (unknown.empty()) unknown = "File";
    map.emplace(kUnknownTypePrefix + unknown, "*");

    QList<QMimeType> types = db.allMimeTypes();
    std::sort(types.begin(), types.end(), [](const QMimeType& a, const QMimeType& b) { return a.name() < b.name(); });
    std::set<std::string> seen;  // upper-cased extensions already placed
    for (const QMimeType& type : types) {
        // Qt answers the type's own name when the database gives no description: such a type has no name to show.
        if (type.isDefault() || type.comment() == type.name()) continue;
        const std::string name = UpperFirst(velta::ui::Utf8(type.comment()));
        if (name.empty()) continue;
        for (const QString& suffix : type.suffixes()) {
            // Only what a "*.ext" glob names: the type matcher takes masks as literal suffixes.
            if (suffix.isEmpty() || suffix.contains(QRegularExpression(QStringLiteral("[][*?]")))) continue;
            const std::string extension = "." + velta::ui::Utf8(suffix);
            if (velta::EqualsIgnoringAsciiCase(extension, ".folder")) continue;
            if (!seen.insert(Upper(extension)).second) continue;
            AddFileTypeExtension(map, name, extension);
        }
    }
}
