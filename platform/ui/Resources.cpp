// Resource lookup: strings from the compiled table, bitmaps from the compiled resources, skins from files.
#include "Resources.h"

#include <QFile>
#include <mutex>

#include "platform/ProgramFolder.h"
#include "platform/ui/Text.h"
#include "res/StringTable.h"

namespace velta::ui {
namespace {

std::mutex g_skinMutex;
std::string g_skinOverride;

}  // namespace

std::string LoadStr(int id) {
    const char* s = FindStringResource(id);
    return s != nullptr ? std::string(s) : std::string();
}

QPixmap LoadBitmapRes(int id) {
    QPixmap pixmap;
    const QString path = QStringLiteral(":/bmp/%1.png").arg(id);
    if (QFile::exists(path)) pixmap.load(path, "PNG");
    return pixmap;
}

void SetSkinFolderForTests(const std::string& folder) {
    std::lock_guard<std::mutex> lock(g_skinMutex);
    g_skinOverride = folder;
}

std::string SkinFolder() {
    {
        std::lock_guard<std::mutex> lock(g_skinMutex);
        if (!g_skinOverride.empty()) return g_skinOverride;
    }
    std::string found = velta::FindResource("info");
    return found.empty() ? velta::ModuleDirectory() + "/info" : found;
}

std::string GetSkinFilePath(const std::string& name) { return SkinFolder() + "/" + name; }

QImage LoadSkinImage(const std::string& name) {
    // Skin names are ours, never outside input; still, nothing but a plain file name is looked up.
    if (name.empty() || name.find('/') != std::string::npos || name == "." || name == "..") return QImage();
    QImage image;
    image.load(Qs(GetSkinFilePath(name)));
    return image;
}

}  // namespace velta::ui
