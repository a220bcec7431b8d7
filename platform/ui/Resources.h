// The string table, bitmaps by resource id and the skin images of the "info" folder.
#pragma once

#include <QImage>
#include <QPixmap>
#include <string>

namespace velta::ui {

// LoadString: the text of a string id (UTF-8), empty when the id has none.
std::string LoadStr(int id);

// LoadBitmap: the bitmap of a resource id; null when the id has none.
QPixmap LoadBitmapRes(int id);

// The folder the skin images are read from: "info" beside the program, else in the share folder; tests may
// point it elsewhere (an empty path restores the search).
std::string SkinFolder();
void SetSkinFolderForTests(const std::string& folder);
// The full path of a skin file (the folder need not exist).
std::string GetSkinFilePath(const std::string& name);
// A skin image; null when the file is missing or unreadable, and callers then leave that drawing out.
QImage LoadSkinImage(const std::string& name);

}  // namespace velta::ui
