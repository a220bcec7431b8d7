// Type names and icons by extension through the MIME database and the icon theme, cached per extension.
#include "views/platform/ShellTypeInfo.h"

#include <QHash>
#include <QMimeDatabase>

#include "platform/ui/Resources.h"
#include "views/filters/FileListSort.h"

namespace velta::views {
namespace {

// Our own pictures of a file whose type the theme has no icon for.
constexpr int kFallbackSmallIcon = 61400;
constexpr int kFallbackLargeIcon = 61401;

struct TypeInfo {
    QString name;
    QIcon icon;
};

QString ExtensionKey(const std::string& fileName) { return QString::fromUtf8(NameExtension(fileName)).toLower(); }

const TypeInfo& Lookup(const std::string& fileName) {
    // The user-interface thread paints every row through here; one look-up per extension.
    static QHash<QString, TypeInfo> cache;
    // Without a desktop session Qt knows no theme; the one the install script brings stands in.
    static const bool themed = [] {
        if (QIcon::fallbackThemeName().isEmpty() || QIcon::fallbackThemeName() == QStringLiteral("hicolor"))
            QIcon::setFallbackThemeName(QStringLiteral("Adwaita"));
        return true;
    }();
    (void)themed;
    const QString key = ExtensionKey(fileName);
    auto it = cache.find(key);
    if (it != cache.end()) return *it;
    TypeInfo info;
    const QMimeDatabase db;
    const QMimeType type = key.size() > 1 ? db.mimeTypeForFile(QStringLiteral("x") + key, QMimeDatabase::MatchExtension)
                                          : QMimeType();
    if (type.isValid() && !type.isDefault()) {
        info.name = type.comment();
        info.icon = QIcon::fromTheme(type.iconName(), QIcon::fromTheme(type.genericIconName()));
    }
    if (!info.name.isEmpty() && info.name.front() >= 'a' && info.name.front() <= 'z') info.name[0] = info.name[0].toUpper();
    if (info.name.isEmpty()) info.name = QStringLiteral("File");
    if (info.icon.isNull()) {
        info.icon.addPixmap(velta::ui::LoadBitmapRes(kFallbackSmallIcon));
        info.icon.addPixmap(velta::ui::LoadBitmapRes(kFallbackLargeIcon));
    }
    return *cache.insert(key, info);
}

}  // namespace

QString ShellTypeName(const std::string& fileName) { return Lookup(fileName).name; }

QIcon ShellTypeIcon(const std::string& fileName, int) { return Lookup(fileName).icon; }

}  // namespace velta::views
