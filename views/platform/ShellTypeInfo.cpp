// Type names and icons by extension through the MIME database, cached per extension.
#include "views/platform/ShellTypeInfo.h"

#include <QHash>
#include <QMimeDatabase>

#include "platform/ui/Resources.h"
#include "views/filters/FileListSort.h"

namespace velta::views {
namespace {

// Our own pictures by kind of file, 16 and 32 pixels: the same in every run and on every desktop, whatever icon
// theme the session has or lacks.
struct KindIcon {
    const char* genericIcon;  // the MIME database's generic icon name of the kind
    const char* mediaPrefix;  // or, failing that, the start of the type name
    int small;
    int large;
};
constexpr KindIcon kKindIcons[] = {
    {"image-x-generic", "image/", 61402, 61403},
    {"audio-x-generic", "audio/", 61404, 61405},
    {"video-x-generic", "video/", 61406, 61407},
    {"text-x-generic", "text/", 61408, 61409},
    {"package-x-generic", nullptr, 61410, 61411},
    {"x-office-document", nullptr, 61412, 61413},
    {"x-office-spreadsheet", nullptr, 61412, 61413},
    {"x-office-presentation", nullptr, 61412, 61413},
    {"application-x-executable", nullptr, 61414, 61415},
};
// A file whose kind has no picture of its own.
constexpr int kPlainSmallIcon = 61400;
constexpr int kPlainLargeIcon = 61401;

struct TypeInfo {
    QString name;
    QIcon icon;
};

QString ExtensionKey(const std::string& fileName) { return QString::fromUtf8(NameExtension(fileName)).toLower(); }

QIcon KindIconOf(const QMimeType& type) {
    int small = kPlainSmallIcon;
    int large = kPlainLargeIcon;
    if (type.isValid() && !type.isDefault()) {
        const QString generic = type.genericIconName();
        const KindIcon* found = nullptr;
        for (const KindIcon& k : kKindIcons) {
            if (generic == QLatin1String(k.genericIcon)) found = &k;
        }
        for (const KindIcon& k : kKindIcons) {
            if (found == nullptr && k.mediaPrefix != nullptr && type.name().startsWith(QLatin1String(k.mediaPrefix))) found = &k;
        }
        if (found != nullptr) {
            small = found->small;
            large = found->large;
        }
    }
    QIcon icon;
    icon.addPixmap(velta::ui::LoadBitmapRes(small));
    icon.addPixmap(velta::ui::LoadBitmapRes(large));
    return icon;
}

const TypeInfo& Lookup(const std::string& fileName) {
    // The user-interface thread paints every row through here; one look-up per extension.
    static QHash<QString, TypeInfo> cache;
    const QString key = ExtensionKey(fileName);
    auto it = cache.find(key);
    if (it != cache.end()) return *it;
    TypeInfo info;
    const QMimeDatabase db;
    const QMimeType type = key.size() > 1 ? db.mimeTypeForFile(QStringLiteral("x") + key, QMimeDatabase::MatchExtension)
                                          : QMimeType();
    if (type.isValid() && !type.isDefault()) info.name = type.comment();
    if (!info.name.isEmpty() && info.name.front() >= 'a' && info.name.front() <= 'z') info.name[0] = info.name[0].toUpper();
    if (info.name.isEmpty()) info.name = QStringLiteral("File");
    info.icon = KindIconOf(type);
    return *cache.insert(key, info);
}

}  // namespace

QString ShellTypeName(const std::string& fileName) { return Lookup(fileName).name; }

QIcon ShellTypeIcon(const std::string& fileName, int) { return Lookup(fileName).icon; }

}  // namespace velta::views
